// AudioData: its samples, its record's tail, and its ".aud" file read and written in memory and saved
// through the file system.
#include "audio/AudioData.h"

#include "audio/AudioMixer.h"
#include "audio/AudioReadFailure.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/FileSys_Directory.h"
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

#include <cstring>

// Moves a sound between its in-memory record and a file image: WriteFile and ReadFile serialise
// the record through a meta stream held in memory and handle the samples separately as raw bytes.
// SaveAs puts WriteFile's result on disk. Sample blocks are replaced whole, never edited here,
// since copies of a record share them.
void AudioData::SetSamples(const WaveFormat& format, std::vector<uint8_t> bytes) {
    mWaveFormat = format;
    // Taken before the move below, which leaves `bytes` without its contents; the length in turn
    // needs this size.
    mDataSize = uint32_t(bytes.size());
    mLength = format.GetLength(mDataSize);
    Ptr<AudioSampleBytes> samples(new AudioSampleBytes);
    samples->mBytes = std::move(bytes);
    mpSamples = samples;
}

bool AudioData::SerializeTail(MetaStream& stream) {
    uint8_t header[WaveFormat::kBytes];
    // Filled in both directions, but a read overwrites it. A short read leaves mWaveFormat as it
    // was.
    mWaveFormat.Write(header);
    if (stream.IsWrite())
        stream.WriteData(header, sizeof header);
    else if (stream.ReadData(header, sizeof header) == sizeof header)
        mWaveFormat = WaveFormat::Read(header);
    // These calls serve reading and writing alike, so their order is the file's layout; moving one
    // makes existing files unreadable.
    stream.SerializeString(mSourceName);
    stream.Serialize(mDataSize);
    return !stream.HasError();
}

bool AudioData::WriteFile(std::vector<uint8_t>& out) {
    out.clear();
    MetaStreamMemoryFile file(mFilename.StdString(), &out);
    MetaStream stream;
    if (!stream.OpenFromFile(&file, MetaStream::eMetaStream_Write))
        return false;
    // Plain: the block cipher's reader counts on the stream ending the file, and the samples follow it.
    stream.SetWriteEnciphered(false);
    // Zero without a sample block, so a data size with no bytes behind it counts as an error too.
    const uint32_t held = mpSamples ? uint32_t(mpSamples->mBytes.size()) : 0;
    if (mDataSize > held)
        stream.SetError(); // the record would promise samples it does not have
    PerformMetaSerialize(stream, this, GetMetaClassDescription<AudioData>());
    if (!stream.Close())
        return false;
    // The test also guards the pointer, which may be null when there are no samples. Bytes held
    // beyond mDataSize are not written.
    if (mDataSize > 0)
        out.insert(out.end(), mpSamples->mBytes.begin(), mpSamples->mBytes.begin() + mDataSize);
    return true;
}

bool AudioData::ReadFile(std::vector<uint8_t>& bytes, const char** error) {
    const uint64_t size = bytes.size();
    // Everything is read into this separate record and assigned in one step at the end, which is
    // how a failure leaves the current one unchanged.
    AudioData read;
    // The bytes after the record: the samples must lie there, never over the record itself.
    uint64_t afterRecord = 0;
    {
        MetaStreamMemoryFile file(mFilename.StdString(), &bytes);
        MetaStream stream;
        if (!stream.OpenFromFile(&file, MetaStream::eMetaStream_Read))
            return FailWithReason(error, "not a meta stream");
        const bool ok = PerformMetaSerialize(stream, &read, GetMetaClassDescription<AudioData>());
        // Must be asked while the stream is still open and right after the record, when what
        // remains is exactly what follows it.
        afterRecord = stream.GetRemaining();
        stream.Close();
        if (!ok)
            return FailWithReason(error, "the record is damaged");
    }
    if (!read.mWaveFormat.IsPlayablePcm(error))
        return false;
    // This also keeps the subtraction below from wrapping around.
    if (read.mDataSize > afterRecord)
        return FailWithReason(error, "data size past the end of the file");
    // Counted back from the end: in a 1000-byte file whose record ends at 120, a data size of 800
    // passes (880 bytes remain) and starts at 200; bytes 120 to 199 are ignored.
    read.mDataOffset = uint32_t(size - read.mDataSize);
    const uint8_t* const data = bytes.data() + read.mDataOffset;
    Ptr<AudioSampleBytes> samples(new AudioSampleBytes);
    samples->mBytes.assign(data, data + read.mDataSize);
    read.mpSamples = samples;
    *this = read;
    return true;
}

bool AudioData::SaveAs(const String& name) {
    std::vector<uint8_t> bytes;
    FileSysBase* const fs = FileSysBase::Get();
    FileSys_Directory* const folder = fs ? fs->SelectWriteDirectory(name) : nullptr;
    // The image is built before the file is opened, so a record that cannot be serialised never
    // opens the target for writing.
    FileInterface* const file =
        folder && WriteFile(bytes) ? folder->OpenFile(name.GetFileName(), eFileWrite) : nullptr;
    const bool written = file && file->Write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    // Closed after a short write as well; a non-null `file` implies that `fs` is non-null.
    if (file)
        fs->CloseFile(file);
    if (!written)
        ConsoleLine(eConsoleError, kAudioConsoleChannel) << "Cannot write the audio data " << name.c_str();
    return written;
}
