#pragma once

namespace core {

/// The first LF at q in [from, end - 5) that ends an empty line and is followed by "From ":
/// the bytes before q are "\n" or "\n\r" (at least two bytes before from must be readable, as
/// an mbox reader keeps them), the bytes after it "From ". nullptr when there is none. Bodies
/// are skipped by this search; it takes 64 bytes at a step where SSE2 is there.
const char* FindFromAfterEmptyLine(const char* from, const char* end);

}  // namespace core
