// DOS kernel services (INT 21h) other than files: interrupt vectors, the
// memory arena of memory control blocks, the environment, and the
// critical-error path (INT 24h).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "pc/memory.h"

namespace pc {

class Machine;

// DOS error codes returned in AX with carry set.
enum DosError : uint16_t {
    kDosOk = 0,
    kDosBadFunction = 1,
    kDosFileNotFound = 2,
    kDosPathNotFound = 3,
    kDosTooManyFiles = 4,
    kDosAccessDenied = 5,
    kDosBadHandle = 6,
    kDosArenaTrashed = 7,
    kDosNoMemory = 8,
    kDosBadBlock = 9,
    kDosBadDrive = 15,
    kDosNoMoreFiles = 18,
};

struct DosResult {
    bool carry = false;   // the call failed; `value` is then the error code
    uint16_t value = 0;   // AX (or BX where the call says so)
    uint16_t extra = 0;   // BX: largest block available after a failed 48h/4Ah; DX after 42h
    explicit operator bool() const { return !carry; }
};

struct DosConfig {
    // Conventional memory the program's block holds beyond its own code and
    // data when it starts: its memory reserve (DOS gives a program the
    // largest block). 0..about 500 KiB.
    uint32_t program_reserve = 400 * 1024;
    std::map<std::string, std::string> environment;  // e.g. BLASTER=A220 I7 D1
};

// Answers of a critical-error handler in AL.
enum CriticalAction : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

class Dos {
public:
    // Segments of the loaded program (its PSP, code and data) and its arena.
    static constexpr uint16_t kArenaStart = 0x07FF;  // first memory control block
    static constexpr uint16_t kPsp = 0x0800;
    static constexpr uint16_t kCodeSeg = 0x0810;     // 4 KiB of code addresses
    static constexpr uint16_t kDataSeg = 0x0910;     // 64 KiB data segment
    static constexpr uint16_t kProgramFixedParas = 0x1110;  // PSP + code + data
    static constexpr uint16_t kArenaEnd = 0xA000;    // 640 KiB
    static constexpr FarAddr kDefaultCritical{0x0070, 0x0100};  // DOS's own INT 24h handler

    explicit Dos(DosConfig cfg = {});
    void attach(Machine& m);

    FarAddr get_vector(uint8_t n);                          // 35h
    void set_vector(uint8_t n, FarAddr handler);            // 25h

    DosResult allocate(uint16_t paragraphs);                // 48h: AX = segment
    DosResult free(uint16_t segment);                       // 49h
    DosResult resize(uint16_t segment, uint16_t paragraphs);  // 4Ah

    // Size in paragraphs of the block at `segment`, or 0 if it is not a block.
    uint16_t block_size(uint16_t segment);
    // Largest free block, in paragraphs.
    uint16_t largest_free();

    const std::string* getenv(const std::string& name) const;

    // A device error on `drive` (0 = A) with DOS error `code`: runs the handler
    // on INT 24h and returns its answer.
    CriticalAction critical_error(uint8_t drive, uint16_t code, bool writing);
    // How often DOS's own handler ran: each time the user would have been asked
    // "Abort, Retry, Fail?".
    unsigned prompts() const { return prompts_; }

private:
    struct Mcb {
        uint16_t seg;  // of the control block; the block starts at seg + 1
        char kind;     // 'M' or 'Z' (last)
        uint16_t owner;
        uint16_t size;
    };
    Mcb read_mcb(uint16_t seg);
    void write_mcb(const Mcb& mcb);
    bool find_block(uint16_t block, Mcb* out);
    void merge_free_after(Mcb& mcb);
    void split(Mcb& mcb, uint16_t paragraphs);

    Machine* m_ = nullptr;
    DosConfig cfg_;
    unsigned prompts_ = 0;
};

}  // namespace pc
