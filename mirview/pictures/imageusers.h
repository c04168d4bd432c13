// The document's users of image-store pictures, counted after a load so the store's reference
// counts match what the document holds.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CZelDoc;
class TCImgObj;

// Every picture user the document holds, as (key, embedded): the presentation pages' pictures,
// the show-wide background, picture frames and their animation frames. The page background is
// counted by the document itself. Embedded pictures whose item is missing get an empty item.
void CollectImageUsers(const CZelDoc& doc, std::vector<std::pair<int32_t, bool>>& users);

// Every picture frame of the document's pages (groups included) and of its anchored-frame lists.
void ForEachPicture(const CZelDoc& doc, const std::function<void(TCImgObj&)>& fn);
