// Whether the document-wide field refresh of CZelDoc::UpdateFieldValues is running: user
// information fields then read the user's data instead of keeping what the text shows.
#pragma once

bool IsRefreshingFields();
