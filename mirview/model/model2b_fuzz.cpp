// Reads style tables, single styles, typesetting settings, note settings and header/footer
// settings from arbitrary bytes: a damaged record must end in a clean failure, never a crash, a
// leak or an unbounded allocation. What was read must also write out again.
#include <cstddef>
#include <cstdint>

#include "framework/exceptions.h"
#include "model/modelhooks.h"
#include "model/modeltest_p.h"
#include "model/style.h"
#include "model/typeset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static bool quiet = [] {
        SetModelMessageHook([](int, const std::vector<int>&) {});
        ModelHooks().showMessage = [](int, int, unsigned) {};
        return true;
    }();
    (void)quiet;
    const uint8_t mode = data[0];
    CZelDoc::LoadContext& load = CZelDoc::GetLoadContext();
    load.lowFormatLevel = mode & 0x10;
    load.convertedDocument = mode & 0x20;
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto readThenWrite = [&](auto& object) {
        try {
            modeltest::Load(bytes, [&](fw::Archive& ar) { object.Serialize(ar); });
        } catch (const fw::Exception&) {
            return;
        } catch (const fw::RecordError&) {
            return;
        }
        (void)modeltest::Store([&](fw::Archive& ar) { object.Serialize(ar); });
    };
    switch (mode & 7) {
    case 0: {
        TCStyleAttArray table;
        table.SetSaveMode(uint8_t(mode >> 6));
        readThenWrite(table);
        // Inheritance walks must end whatever the stored parents are.
        for (int i = 0; i < table.GetSize(); ++i) {
            TCParaAttChange para;
            TCTextAtt text;
            uint32_t mask = 0;
            table.ResolveParaAttribute(*table.GetAt(i), para);
            table.ResolveCharAttribute(*table.GetAt(i), text, mask);
            table.GetAt(i)->MarkChainUsed(table, 0xFFFF);
        }
        break;
    }
    case 1: {
        TCStyleAtt style;
        readThenWrite(style);
        break;
    }
    case 2: {
        TCTypesetInfo info;
        readThenWrite(info);
        break;
    }
    case 3: {
        TCNote note;
        readThenWrite(note);
        break;
    }
    default: {
        TCHeaderFooter settings;
        readThenWrite(settings);
        break;
    }
    }
    load = {};
    return 0;
}
