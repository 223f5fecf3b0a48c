// The critical-error handlers (INT 24h): the message box with a one-key answer
// in place of DOS's text prompt.
#pragma once
#include <cstdint>

#include "pc/memory.h"

// DOS's answers.
constexpr int16_t CRITICAL_RETRY = 1;
constexpr int16_t CRITICAL_FAIL = 3;

// Fail or Retry (Fail when bit 1 of the DOS error code is set, or when the failing
// DOS call has been retried into the error before).
void install_critical_error_handler();
// Retry only.
void install_retry_only_handler();

void critical_error_handler(uint16_t device_error, uint16_t error_code, pc::FarAddr device_header);
void critical_error_handler_retry(uint16_t device_error, uint16_t error_code, pc::FarAddr device_header);

// Message of a DOS error code (its low four bits).
int16_t critical_error_message(uint16_t error_code);
