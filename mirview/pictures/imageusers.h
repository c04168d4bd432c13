// The document's users of image-store pictures, counted after a load so the store's reference
// counts match what the document holds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CZelDoc;

// Every picture user the document holds today, as (key, embedded): the presentation pages'
// pictures and the show-wide background. The page background is counted by the document itself.
// Picture frames and picture fills join when their frames exist.
void CollectImageUsers(const CZelDoc& doc, std::vector<std::pair<int32_t, bool>>& users);
