// What other folders may use of runtime/.
#pragma once
