#include "AtomicFileWrite.h"

namespace quorvane::services
{

bool replaceFileText(const juce::File& file, const juce::String& text)
{
    const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    const auto bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    {
        juce::FileOutputStream out(temporary.getFile());

        if (!out.openedOk() || !out.write(bytes, size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write (a full disk, a file size limit) leaves no error status behind, so check what
    // actually arrived before the old file is given up.
    if (temporary.getFile().getSize() != (juce::int64)size)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace quorvane::services
