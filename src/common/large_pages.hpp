#pragma once
// Fresh buffers of many megabytes (a file's text, its JSON) are written once, front to back; with
// 4 KiB pages every one of them costs a page fault and a TLB entry. Asking for the system's large
// pages on such a buffer before its first write makes that a few hundred faults.
#include <cstddef>

namespace velmo::common {

// Buffers at least this large are worth asking for.
inline constexpr size_t large_buffer_size = 4 * 1024 * 1024;

// Asks that the whole large pages inside [data, data + size) be backed by large pages where the
// system offers them (Linux's transparent huge pages on request); does nothing elsewhere or for
// a smaller buffer. Only a hint: nothing changes for the bytes.
void ask_for_large_pages(void* data, size_t size);

}  // namespace velmo::common
