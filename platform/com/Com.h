// Late binding for the suite: variants, counted references to dispatch objects, creation by
// ProgID and event connection points. The objects themselves (mail session, ADO, mail client)
// live in the layers that register them; this layer only carries calls between them.
#pragma once

#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"
#include "platform/com/OleDateTime.h"
#include "platform/com/Variant.h"
