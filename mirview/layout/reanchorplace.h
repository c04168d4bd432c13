#pragma once

#include <cstdint>

class TCFrame;

// Flags word bits of a floating frame that the document turned from page or page-margin
// placement into placement from its paragraph; they say which basis it had before.
constexpr uint32_t kFrameReanchoredFromPage = 0x2000000;
constexpr uint32_t kFrameReanchoredFromMargins = 0x4000000;

// A floating frame placed from its paragraph because the document re-anchored it.
bool IsReanchoredFloatingFrame(const TCFrame* frame);
// Such a frame goes to the place its offsets give below its paragraph's head, on its anchor
// line's page; whether it moved or changed page. The line composer calls it as it commits the
// anchor's line, so the frame follows its paragraph through every relayout.
bool PlaceReanchoredFrame(TCFrame* frame);
