/*
 * Provides the standard terminfo capability names for the boolean, number and string sections, in
 * the order a compiled description stores them, so an entry's index can be turned into its name.
 * The lists are constexpr arrays with static storage. The returned spans therefore point into data
 * that stays valid for the whole program, and no list is built per call.
 */
#include "report/terminfo/capability_names.h"

#include <array>

RUNNER_BEGIN_NAMESPACE
namespace {

// clang-format off
constexpr std::array<std::string_view, 44> kBooleanNames = {
    /*   0 */ "bw", "am", "xsb", "xhp", "xenl", "eo", "gn", "hc", "km", "hs", "in", "da", "db",
    /*  13 */ "mir", "msgr", "os", "eslok", "xt", "hz", "ul", "xon", "nxon", "mc5i", "chts",
    /*  24 */ "nrrmc", "npc", "ndscr", "ccc", "bce", "hls", "xhpa", "crxm", "daisy", "xvpa", "sam",
    /*  35 */ "cpix", "lpix", "OTbs", "OTns", "OTnc", "OTMT", "OTNL", "OTpt", "OTxr",
};

// "colors" is at index 13. If the declared size were larger than the list, the extra entries would
// be empty views instead of a compile error, so the size, the list and the counts in the header
// must change together.
constexpr std::array<std::string_view, 39> kNumberNames = {
    /*   0 */ "cols", "it", "lines", "lm", "xmc", "pb", "vt", "wsl", "nlab", "lh", "lw", "ma",
    /*  12 */ "wnum", "colors", "pairs", "ncv", "bufsz", "spinv", "spinh", "maddr", "mjump", "mcs",
    /*  22 */ "mls", "npins", "orc", "orl", "orhi", "orvi", "cps", "widcs", "btns", "bitwin",
    /*  32 */ "bitype", "OTug", "OTdC", "OTdN", "OTdB", "OTdT", "OTkn",
};

// The colour code looks up "setaf", "setab", "sgr0", "sgr" and "op" by name; they sit here at 359,
// 360, 39, 131 and 297. The row markers must stay in step with the entries whenever names are
// added.
constexpr std::array<std::string_view, 414> kStringNames = {
    /*   0 */ "cbt", "bel", "cr", "csr", "tbc", "clear", "el", "ed", "hpa", "cmdch", "cup", "cud1",
    /*  12 */ "home", "civis", "cub1", "mrcup", "cnorm", "cuf1", "ll", "cuu1", "cvvis", "dch1",
    /*  22 */ "dl1", "dsl", "hd", "smacs", "blink", "bold", "smcup", "smdc", "dim", "smir", "invis",
    /*  33 */ "prot", "rev", "smso", "smul", "ech", "rmacs", "sgr0", "rmcup", "rmdc", "rmir",
    /*  43 */ "rmso", "rmul", "flash", "ff", "fsl", "is1", "is2", "is3", "if", "ich1", "il1", "ip",
    /*  55 */ "kbs", "ktbc", "kclr", "kctab", "kdch1", "kdl1", "kcud1", "krmir", "kel", "ked",
    /*  65 */ "kf0", "kf1", "kf10", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "khome",
    /*  77 */ "kich1", "kil1", "kcub1", "kll", "knp", "kpp", "kcuf1", "kind", "kri", "khts",
    /*  87 */ "kcuu1", "rmkx", "smkx", "lf0", "lf1", "lf10", "lf2", "lf3", "lf4", "lf5", "lf6",
    /*  98 */ "lf7", "lf8", "lf9", "rmm", "smm", "nel", "pad", "dch", "dl", "cud", "ich", "indn",
    /* 110 */ "il", "cub", "cuf", "rin", "cuu", "pfkey", "pfloc", "pfx", "mc0", "mc4", "mc5", "rep",
    /* 122 */ "rs1", "rs2", "rs3", "rf", "rc", "vpa", "sc", "ind", "ri", "sgr", "hts", "wind", "ht",
    /* 135 */ "tsl", "uc", "hu", "iprog", "ka1", "ka3", "kb2", "kc1", "kc3", "mc5p", "rmp", "acsc",
    /* 147 */ "pln", "kcbt", "smxon", "rmxon", "smam", "rmam", "xonc", "xoffc", "enacs", "smln",
    /* 157 */ "rmln", "kbeg", "kcan", "kclo", "kcmd", "kcpy", "kcrt", "kend", "kent", "kext",
    /* 167 */ "kfnd", "khlp", "kmrk", "kmsg", "kmov", "knxt", "kopn", "kopt", "kprv", "kprt",
    /* 177 */ "krdo", "kref", "krfr", "krpl", "krst", "kres", "ksav", "kspd", "kund", "kBEG",
    /* 187 */ "kCAN", "kCMD", "kCPY", "kCRT", "kDC", "kDL", "kslt", "kEND", "kEOL", "kEXT", "kFND",
    /* 198 */ "kHLP", "kHOM", "kIC", "kLFT", "kMSG", "kMOV", "kNXT", "kOPT", "kPRV", "kPRT", "kRDO",
    /* 209 */ "kRPL", "kRIT", "kRES", "kSAV", "kSPD", "kUND", "rfi", "kf11", "kf12", "kf13", "kf14",
    /* 220 */ "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21", "kf22", "kf23", "kf24",
    /* 230 */ "kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33", "kf34",
    /* 240 */ "kf35", "kf36", "kf37", "kf38", "kf39", "kf40", "kf41", "kf42", "kf43", "kf44",
    /* 250 */ "kf45", "kf46", "kf47", "kf48", "kf49", "kf50", "kf51", "kf52", "kf53", "kf54",
    /* 260 */ "kf55", "kf56", "kf57", "kf58", "kf59", "kf60", "kf61", "kf62", "kf63", "el1", "mgc",
    /* 271 */ "smgl", "smgr", "fln", "sclk", "dclk", "rmclk", "cwin", "wingo", "hup", "dial",
    /* 281 */ "qdial", "tone", "pulse", "hook", "pause", "wait", "u0", "u1", "u2", "u3", "u4", "u5",
    /* 293 */ "u6", "u7", "u8", "u9", "op", "oc", "initc", "initp", "scp", "setf", "setb", "cpi",
    /* 305 */ "lpi", "chr", "cvr", "defc", "swidm", "sdrfq", "sitm", "slm", "smicm", "snlq",
    /* 315 */ "snrmq", "sshm", "ssubm", "ssupm", "sum", "rwidm", "ritm", "rlm", "rmicm", "rshm",
    /* 325 */ "rsubm", "rsupm", "rum", "mhpa", "mcud1", "mcub1", "mcuf1", "mvpa", "mcuu1", "porder",
    /* 335 */ "mcud", "mcub", "mcuf", "mcuu", "scs", "smgb", "smgbp", "smglp", "smgrp", "smgt",
    /* 345 */ "smgtp", "sbim", "scsd", "rbim", "rcsd", "subcs", "supcs", "docr", "zerom", "csnm",
    /* 355 */ "kmous", "minfo", "reqmp", "getm", "setaf", "setab", "pfxl", "devt", "csin", "s0ds",
    /* 365 */ "s1ds", "s2ds", "s3ds", "smglr", "smgtb", "birep", "binel", "bicr", "colornm",
    /* 374 */ "defbi", "endbi", "setcolor", "slines", "dispc", "smpch", "rmpch", "smsc", "rmsc",
    /* 383 */ "pctrm", "scesc", "scesa", "ehhlm", "elhlm", "elohlm", "erhlm", "ethlm", "evhlm",
    /* 392 */ "sgr1", "slength", "OTi2", "OTrs", "OTnl", "OTbc", "OTko", "OTma", "OTG2", "OTG3",
    /* 402 */ "OTG1", "OTG4", "OTGR", "OTGL", "OTGU", "OTGD", "OTGH", "OTGV", "OTGC", "meml",
    /* 412 */ "memu", "box1",
};
// clang-format on

}  // namespace

// Each accessor returns a view of the whole table, and the span's size is the array's declared
// size.
std::span<const std::string_view> boolean_capability_names() {
  return kBooleanNames;
}
std::span<const std::string_view> number_capability_names() {
  return kNumberNames;
}
std::span<const std::string_view> string_capability_names() {
  return kStringNames;
}

RUNNER_END_NAMESPACE
