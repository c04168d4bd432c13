// Paragraph keep rules: after body text was composed, moves paragraphs (or their last lines) into
// the next frame where a frame or page boundary would tear them badly: lone first and last lines,
// keep with next, keep lines together.
//
// Free functions; user-interface thread only.
#pragma once

class CZelDoc;
class TCLine;

// Walks from first to end; end when reached, the converged line when the built-in rule moved a
// paragraph, null off the end of the chain.
TCLine* ApplyParagraphKeeps(CZelDoc* doc, TCLine* first, TCLine* end);
// Composes from the line until the composer reports 2 or 8; that line, or null.
TCLine* ComposeUntilConverged(CZelDoc* doc, TCLine* line);
