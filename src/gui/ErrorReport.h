#pragma once
#include "core/Error.h"

class Form;

// Shows the message of error in an alert titled title, owned by owner (or none), with one "OK"
// button, and returns when the user has closed it. Never throws: a failure to build or show the
// alert is dropped as if the user had closed it. A MemoryError reads as the fixed out-of-memory
// sentence.
void ShowError(const wchar_t* title, Form* owner, const Error& error) noexcept;
