#include "AtomicFileWrite.h"

namespace quorvane::services
{

namespace
{

bool writeThrough(const juce::TemporaryFile& temporary, const void* bytes, size_t size)
{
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

bool writeThrough(const juce::TemporaryFile& temporary, const juce::String& text)
{
    return writeThrough(temporary, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace

bool replaceFileText(const juce::File& file, const juce::String& text)
{
    const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    return writeThrough(temporary, text);
}

bool replaceFileBytes(const juce::File& file, const juce::MemoryBlock& bytes)
{
    const juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    return writeThrough(temporary, bytes.getData(), bytes.getSize());
}

bool replaceFileText(const juce::File& file, const juce::String& text, const juce::String& temporaryExtension)
{
    // Hidden and random like JUCE's own temporaries, so two writers never share one.
    const auto name = "." + file.getFileNameWithoutExtension() + "_temp" +
                      juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    const juce::TemporaryFile temporary(file, file.getSiblingFile(name + temporaryExtension));
    return writeThrough(temporary, text);
}

} // namespace quorvane::services
