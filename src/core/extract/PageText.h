#pragma once

// The page's text now comes from two units; this name stays for the files
// that still include it.
#include "extract/BodySource.h"
#include "extract/Charset.h"
