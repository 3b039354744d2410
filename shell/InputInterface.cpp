/*
 * Defines the shared driver pointer, null at first, and the interface's destructor.
 */
#include "shell/InputInterface.h"

InputInterface* globalInputDriver = nullptr;

InputInterface::~InputInterface() = default;
