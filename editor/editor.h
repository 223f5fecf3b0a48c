// What other folders may use of editor/.
#pragma once
