// The exported answer entry of ExportedHost, built as a library of its own so
// that the JVM finds it by name after System.load, as it does on a device.
#include "core/host/jni/jni_host_bridge.h"

HOST_MESSAGE_ENTRY(com_pillarleap_host_ExportedHost)
