#include "platform/document/document.h"
