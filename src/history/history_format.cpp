/*
 * Turns events into checksummed frames and a file's bytes back into an event log. On the way out,
 * EncodeFrame fills a Bytes buffer with the body and Frame adds the length and the checksum. On
 * the way in, Decode walks the frames in order, proves each one whole and intact, and only then
 * reads its fields through Reading. The encoder and the decoder must agree on field order and on
 * the body sizes fixed here, because frames carry no field names.
 */
#include "history/history_format.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <type_traits>

namespace kelvarin::history::format {

namespace {

constexpr std::size_t ClockBytes = 8 + ExtendedBytes;
// Exact body sizes, which Decode demands of these kinds. With ten-byte extended values a clock
// takes 8 + 10 = 18 bytes, a steps body 9 + 8 + 1 = 18, a parameter body 9 + 1 + 10 = 20 and a
// taon body 9 + 2 + 60 = 71. A field added to an event must be added here too, or its frames are
// refused as the wrong length.
constexpr std::size_t WholeBody = BodyHead + ClockBytes + storage::SceneRecordSize;
constexpr std::size_t StepsBody = BodyHead + 8 + 1;
constexpr std::size_t ParameterBody = BodyHead + 1 + ExtendedBytes;
constexpr std::size_t TaonBody = BodyHead + 2 + 6 * ExtendedBytes;

class Bytes {
  public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U32(std::uint32_t value) {
        // Lowest byte first, by shifting, so the file is the same whatever the machine's byte
        // order: 18 is stored as 18, 0, 0, 0.
        for (int n = 0; n < 4; ++n) {
            bytes_.push_back(static_cast<unsigned char>(value >> (8 * n)));
        }
    }
    void I64(long long value) {
        // Shifted as unsigned, so a negative number goes out as its two's complement bits and I64
        // in Reading restores it.
        const auto bits = static_cast<std::uint64_t>(value);
        for (int n = 0; n < 8; ++n) {
            bytes_.push_back(static_cast<unsigned char>(bits >> (8 * n)));
        }
    }
    void Ext(const Extended& value) {
        unsigned char ten[ExtendedBytes];
        StoreExtendedBytes(value, ten);
        bytes_.insert(bytes_.end(), ten, ten + ExtendedBytes);
    }
    void Raw(const unsigned char* data, std::size_t size) {
        bytes_.insert(bytes_.end(), data, data + size);
    }
    std::vector<unsigned char>& bytes() { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

// Walks forward through a buffer it does not own and checks no bounds. Callers must know
// beforehand that the bytes are there, and must keep the buffer alive while they use a pointer
// from Raw.
class Reading {
  public:
    explicit Reading(const unsigned char* at) : at_(at) {}
    std::uint8_t U8() { return *at_++; }
    std::uint32_t U32() {
        std::uint32_t value = 0;
        for (int n = 0; n < 4; ++n) {
            value |= static_cast<std::uint32_t>(at_[n]) << (8 * n);
        }
        at_ += 4;
        return value;
    }
    long long I64() {
        std::uint64_t bits = 0;
        for (int n = 0; n < 8; ++n) {
            bits |= static_cast<std::uint64_t>(at_[n]) << (8 * n);
        }
        at_ += 8;
        return static_cast<long long>(bits);
    }
    Extended Ext() {
        Extended value;
        LoadExtendedBytes(at_, value);
        at_ += ExtendedBytes;
        return value;
    }
    const unsigned char* Raw(std::size_t size) {
        const unsigned char* start = at_;
        at_ += size;
        return start;
    }

  private:
    const unsigned char* at_;
};

void PutClock(Bytes& out, const Clock& clock) {
    out.I64(clock.steps);
    out.Ext(clock.time);
}

// Wraps a finished body for the file. A steps body of 18 bytes becomes a frame of 26: 4 for the
// length, 18 for the body and 4 for the checksum.
std::vector<unsigned char> Frame(Bytes& body) {
    Bytes frame;
    frame.U32(static_cast<std::uint32_t>(body.bytes().size()));
    frame.Raw(body.bytes().data(), body.bytes().size());
    // Computed before the checksum itself is appended, so it covers just the length and the body;
    // Decode sums the same 4 + length bytes.
    frame.U32(Checksum(frame.bytes().data(), frame.bytes().size()));
    // bytes() returns a reference, so without the move the buffer would be copied.
    return std::move(frame.bytes());
}

template <typename Whole>
Whole ReadWhole(Reading& in) {
    // Reads in the order EncodeFrame writes: steps, time, then the record. The record is copied
    // out, so the event does not depend on the file's buffer.
    Whole whole;
    whole.clock.steps = in.I64();
    whole.clock.time = in.Ext();
    std::memcpy(whole.record.data(), in.Raw(storage::SceneRecordSize), storage::SceneRecordSize);
    return whole;
}

}  // namespace

std::size_t BodySize(std::uint8_t kind) {
    // Kind has a fixed underlying type, so the cast is defined for every byte value; one that
    // matches no case falls through to the 0 below. No kind has a body shorter than BodyHead, so 0
    // cannot be mistaken for a size.
    switch (static_cast<Kind>(kind)) {
        case Kind::Writer:
            return BodyHead;
        case Kind::Base:
        case Kind::Keyframe:
            return WholeBody;
        case Kind::Steps:
            return StepsBody;
        case Kind::Parameter:
            return ParameterBody;
        case Kind::Taon:
            return TaonBody;
        case Kind::ZeroVelocities:
            return BodyHead;
    }
    return 0;
}

std::vector<unsigned char> Header() {
    Bytes out;
    out.Raw(Magic, sizeof Magic);
    out.U32(Version);
    return std::move(out.bytes());
}

std::uint32_t Checksum(const unsigned char* data, std::size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes the length as a uInt, which may be narrower than size_t, so large input goes
        // in pieces of at most 1 GiB with the running CRC carried over. 2.5 GiB takes three
        // rounds: 1, 1 and 0.5.
        const auto part = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, data, part);
        data += part;
        size -= part;
    }
    return static_cast<std::uint32_t>(crc);
}

std::vector<unsigned char> EncodeFrame(const Event& event) {
    Bytes body;
    std::visit(
        [&](const auto& e) {
            using Body = std::decay_t<decltype(e)>;
            // The kind is picked from the type held in the variant, at compile time. The last
            // branch takes whatever is not named above it, so a new event type needs its own
            // branch here or it would be written as ZeroVelocities.
            if constexpr (std::is_same_v<Body, BaseEvent>) {
                body.U8(static_cast<std::uint8_t>(Kind::Base));
            } else if constexpr (std::is_same_v<Body, KeyframeEvent>) {
                body.U8(static_cast<std::uint8_t>(Kind::Keyframe));
            } else if constexpr (std::is_same_v<Body, StepsEvent>) {
                body.U8(static_cast<std::uint8_t>(Kind::Steps));
            } else if constexpr (std::is_same_v<Body, ParameterEvent>) {
                body.U8(static_cast<std::uint8_t>(Kind::Parameter));
            } else if constexpr (std::is_same_v<Body, TaonEvent>) {
                body.U8(static_cast<std::uint8_t>(Kind::Taon));
            } else {
                body.U8(static_cast<std::uint8_t>(Kind::ZeroVelocities));
            }
            // For a base or keyframe this must equal the step in its clock, or Decode refuses the
            // frame.
            body.I64(event.step);
            if constexpr (std::is_same_v<Body, BaseEvent> || std::is_same_v<Body, KeyframeEvent>) {
                PutClock(body, e.clock);
                body.Raw(e.record.data(), e.record.size());
            } else if constexpr (std::is_same_v<Body, StepsEvent>) {
                body.I64(e.count);
                body.U8(e.cool ? 1 : 0);
            } else if constexpr (std::is_same_v<Body, ParameterEvent>) {
                body.U8(static_cast<std::uint8_t>(e.index));
                body.Ext(e.value);
            } else if constexpr (std::is_same_v<Body, TaonEvent>) {
                body.U8(static_cast<std::uint8_t>(e.slot));
                body.U8(e.present);
                // x, y, z, v, u, w: velocity v comes before u. Decode lists the fields in the same
                // order, and swapping two in one place only would exchange values without any
                // error.
                for (const Extended* value : {&e.motion.x, &e.motion.y, &e.motion.z, &e.motion.v,
                                              &e.motion.u, &e.motion.w}) {
                    body.Ext(*value);
                }
            }
        },
        event.body);
    return Frame(body);
}

std::vector<unsigned char> EncodeWriterFrame(const std::string& build) {
    Bytes body;
    body.U8(static_cast<std::uint8_t>(Kind::Writer));
    // The writer frame has no step of its own; the zero fills the common body head, so Decode can
    // read every frame's start alike.
    body.I64(0);
    const std::string text = build.substr(0, MostBuildBytes);
    body.Raw(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return Frame(body);
}

// Checks go from the outside in: the magic, the version, then for each frame its kind, length,
// completeness, checksum and content. Bytes that merely run out set cut and keep the events read
// so far, while bytes that are present but wrong throw.
Decoded Decode(const std::vector<unsigned char>& bytes, const std::string& name) {
    if (bytes.size() < sizeof Magic || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) {
        throw NotAHistory(name + " is not a Kelvarin history (.kvrh)");
    }
    Decoded decoded;
    // The magic has matched by now, so a file of 4 to 7 bytes gets the more exact message. Passing
    // this check also guarantees the four version bytes read next.
    if (bytes.size() < HeaderSize) {
        throw NotAHistory(name + " is not a Kelvarin history: it ends inside its header");
    }
    const std::uint32_t version = Reading(bytes.data() + sizeof Magic).U32();
    if (version != Version) {
        throw HistoryError(name + " is a history of version " + std::to_string(version) +
                           ", which this build cannot read (it reads version " +
                           std::to_string(Version) + ")");
    }
    std::size_t at = HeaderSize;
    decoded.wholeBytes = HeaderSize;
    const auto damaged = [&](std::size_t frameAt, const std::string& what) {
        return HistoryError(name + " is damaged: the event at byte " + std::to_string(frameAt) +
                            " " + what);
    };
    bool sawWriter = false;
    long long lastStep = std::numeric_limits<long long>::min();
    while (at < bytes.size()) {
        const std::size_t left = bytes.size() - at;
        // Too short to hold the length, the kind and the step, 4 + 9 = 13 bytes. Reading has no
        // bounds check, so this must come before the head is read.
        if (left < 4 + BodyHead) {
            decoded.cut = true;
            break;
        }
        Reading head(bytes.data() + at);
        const std::uint32_t length = head.U32();
        const std::uint8_t kind = head.U8();
        const std::size_t expected = BodySize(kind);
        const bool writer = kind == static_cast<std::uint8_t>(Kind::Writer);
        if (expected == 0) {
            throw damaged(at, "is of no known kind (" + std::to_string(kind) + ")");
        }
        // Checked before completeness on purpose. A damaged length that claimed too many bytes
        // would otherwise look like a cut end, and the events after it would be dropped without a
        // word. It also bounds the length before it is used as an offset.
        if (writer ? (length < BodyHead || length > BodyHead + MostBuildBytes)
                   : length != expected) {
            throw damaged(at, "has the wrong length (" + std::to_string(length) + " bytes)");
        }
        // The frame's length is plausible but its bytes stop early, as when a write was
        // interrupted. With 20 bytes left, a steps frame of 26 ends the log here.
        if (left < length + FrameOverhead) {
            decoded.cut = true;
            break;
        }
        const std::uint32_t stored = Reading(bytes.data() + at + 4 + length).U32();
        if (Checksum(bytes.data() + at, 4 + length) != stored) {
            throw damaged(at, "fails its checksum");
        }
        // Skips the 4 length bytes and the kind byte, both already read through head.
        Reading in(bytes.data() + at + 5);
        const long long step = in.I64();
        // True when the first frame is not a writer, or when a later one is.
        if (writer != !sawWriter) {
            throw damaged(at, writer ? "names a second writer"
                                     : "comes before the writer's name at the start");
        }
        if (writer) {
            const unsigned char* text = in.Raw(length - BodyHead);
            decoded.log.build.assign(reinterpret_cast<const char*>(text), length - BodyHead);
            sawWriter = true;
        } else {
            Event event;
            event.step = step;
            switch (static_cast<Kind>(kind)) {
                case Kind::Base:
                    event.body = ReadWhole<BaseEvent>(in);
                    break;
                case Kind::Keyframe:
                    event.body = ReadWhole<KeyframeEvent>(in);
                    break;
                case Kind::Steps: {
                    StepsEvent steps;
                    steps.count = in.I64();
                    const std::uint8_t cool = in.U8();
                    // The recorder never writes an empty run, and cool is written as 0 or 1, so
                    // other values cannot come from it.
                    if (steps.count < 1 || cool > 1) {
                        throw damaged(at, "holds steps that cannot be");
                    }
                    steps.cool = cool == 1;
                    event.body = steps;
                    break;
                }
                case Kind::Parameter: {
                    ParameterEvent parameter;
                    parameter.index = in.U8();
                    parameter.value = in.Ext();
                    if (parameter.index >= ScalarParameterCount) {
                        throw damaged(at, "sets a parameter that does not exist");
                    }
                    event.body = parameter;
                    break;
                }
                case Kind::Taon: {
                    TaonEvent taon;
                    taon.slot = in.U8();
                    taon.present = in.U8();
                    for (Extended* value : {&taon.motion.x, &taon.motion.y, &taon.motion.z,
                                            &taon.motion.v, &taon.motion.u, &taon.motion.w}) {
                        *value = in.Ext();
                    }
                    // Slots count from 1 to MaxTaons inclusive, unlike parameter indexes, which
                    // start at 0.
                    if (taon.slot < 1 || taon.slot > MaxTaons) {
                        throw damaged(at, "sets a slot that does not exist");
                    }
                    event.body = taon;
                    break;
                }
                default:
                    // Reached by ZeroVelocities alone: unknown kinds were refused by their size,
                    // and the writer took the branch above. The event has no payload to read.
                    event.body = ZeroVelocitiesEvent{};
                    break;
            }
            const bool base = std::holds_alternative<BaseEvent>(event.body);
            const auto clockSteps = std::visit(
                [](const auto& e) -> long long {
                    // Picks out the events that carry a clock, the base and the keyframe. The rest
                    // yield -1, which skips the comparison below.
                    if constexpr (requires { e.clock; }) {
                        return e.clock.steps;
                    } else {
                        return -1;
                    }
                },
                event.body);
            if (clockSteps >= 0 && clockSteps != step) {
                throw damaged(at, "has a clock at another step than its own");
            }
            if (decoded.log.events.empty() && !base) {
                throw damaged(at, "comes before the first base scene");
            }
            // Within a segment every event comes at the clock the ones before it left.
            if (!base && step < lastStep) {
                throw damaged(at, "goes back to step " + std::to_string(step));
            }
            // Together with the check above, this makes each event start exactly where the last
            // one ended. A base is exempt, because it opens a new segment and may stand at any
            // step.
            if (!base && step > lastStep) {
                throw damaged(at, "skips to step " + std::to_string(step));
            }
            lastStep = step;
            if (const auto* steps = std::get_if<StepsEvent>(&event.body)) {
                if (steps->count > std::numeric_limits<long long>::max() - step) {
                    throw damaged(at, "holds steps that cannot be");
                }
                // Steps move the expected position on: a run of 50 from step 200 means the next
                // event must be at 250, unless it is a base.
                lastStep = step + steps->count;
            }
            decoded.log.events.push_back(std::move(event));
        }
        at += length + FrameOverhead;
        // Moved only past a frame that was fully accepted, so on a cut it marks the end of the
        // last whole frame.
        decoded.wholeBytes = at;
    }
    // A cut is quiet only once there is a scene to show. A file that ends in its writer frame or
    // its first base has nothing to replay, so it is refused.
    if (!sawWriter || decoded.log.events.empty()) {
        throw NotAHistory(name + " holds no scene: it ends before its first base scene");
    }
    return decoded;
}

}  // namespace kelvarin::history::format
