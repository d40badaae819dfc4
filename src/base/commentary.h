#pragma once

// The fusion's commentary goes to standard output. A program whose results or
// protocol need standard output moves the commentary aside before any
// tracking: descriptor 1 then leads to standard error, or nowhere when
// `silenced`. Returns a descriptor of the real standard output (closed on
// exec), or -1 when there is none.
int moveCommentaryAside(bool silenced);
