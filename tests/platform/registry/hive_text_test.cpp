// The readable text form of a hive: round trips, strict parsing and salvaging a damaged file.

#include <gtest/gtest.h>

#include <string>

#include "platform/registry_hive.h"

namespace tidyrex::platform {
namespace {

const std::string kHeader = "Pelmora Tidyrex registry hive, version 1\n";

// Key path and value names hold brackets, quotes, equals signs, backslashes and ;. The strings
// hold every byte 0..255, an embedded NUL, invalid and valid UTF-8, tabs, CR and LF, and 100000
// characters. The hive also has empty and boundary values of each kind, an empty key and a value
// at the root.
RegistryHive Hostile() {
    RegistryHive h;
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::vector<std::uint8_t> bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<std::uint8_t>(c));
    const std::string key = "\\Software\\Odd [Key] \"Name\"=x";
    h.writeValue(key, "quote\"back\\slash", RegValue::String("say \"hi\" to C:\\Temp\\"));
    h.writeValue(key, "lines", RegValue::String("one\ntwo\r\nthree\tfour"));
    // The length 7 is given explicitly so that the NUL and the "end" after it stay in the string;
    // built from a plain C string it would stop at the NUL.
    h.writeValue(key, "controls", RegValue::String(std::string("\x01\x1f\x7f\0end", 7)));
    h.writeValue(key, "every byte", RegValue::String(all));
    h.writeValue(key, "bad utf-8", RegValue::String("\xff\xc3 \xe2\x82 \xed\xa0\x80"));
    h.writeValue(key, "utf-8", RegValue::String("Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x98\x80"));
    h.writeValue(key, "=[]@;", RegValue::String(";not a comment"));
    h.writeValue(key, "", RegValue::String("default value"));
    h.writeValue(key, "long", RegValue::String(std::string(100000, 'x')));
    h.writeValue(key, "empty", RegValue::String(""));
    h.writeValue(key, "bytes", RegValue::Binary(bytes));
    h.writeValue(key, "no bytes", RegValue::Binary({}));
    h.writeValue(key, "max", RegValue::Dword(0xFFFFFFFFu));
    h.writeValue(key, "zero", RegValue::Dword(0));
    h.createKey("\\Empty\\Leaf");
    h.writeValue("\\", "root value", RegValue::Dword(5));
    return h;
}

TEST(HiveText, HostileValuesRoundTrip) {
    RegistryHive h = Hostile();
    // Text, then parse, then text again must be byte-identical, and every value must compare equal
    // to the original.
    std::string text = h.toText();
    RegistryHive::ParseError err;
    auto back = RegistryHive::parse(text, &err);
    ASSERT_TRUE(back.has_value()) << "line " << err.line << ": " << err.message;
    EXPECT_EQ(back->toText(), text);

    const std::string key = "\\Software\\Odd [Key] \"Name\"=x";
    EXPECT_EQ(back->valueNames(key), h.valueNames(key));
    for (const auto& name : h.valueNames(key)) EXPECT_EQ(back->readValue(key, name), h.readValue(key, name)) << name;
    EXPECT_TRUE(back->keyExists("\\Empty\\Leaf"));
    // The value written at "\\" reads back through "", the same root.
    EXPECT_EQ(back->readValue("", "root value"), RegValue::Dword(5));

    // One line per value, and the file itself stays valid UTF-8 free of control characters.
    for (unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << int(c);
    // 0xff never occurs in valid UTF-8, so it must appear only in escaped form.
    EXPECT_EQ(text.find('\xff'), std::string::npos);
    EXPECT_NE(text.find("Gr\xc3\xb6\xc3\x9f" "e"), std::string::npos) << "valid UTF-8 stays readable";
}

TEST(HiveText, EmptyHiveRoundTrips) {
    RegistryHive h;
    auto back = RegistryHive::parse(h.toText());
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->empty());
}

// The expected layout: header, a blank line, then each key in brackets, with the parent \Software
// listed even though it has no values. A dword is eight lower-case hex digits (10 → 0000000a), the
// default value is @, and binary is comma-separated hex pairs. Each key ends with a blank line,
// and the file ends with END.
TEST(HiveText, ReadableForm) {
    RegistryHive h;
    h.writeValue("\\Software\\Tidy", "Count", RegValue::Dword(10));
    h.writeValue("\\Software\\Tidy", "Name", RegValue::String("a\"b"));
    h.writeValue("\\Software\\Tidy", "", RegValue::String("d"));
    h.writeValue("\\Software\\Tidy", "Bin", RegValue::Binary({1, 0xab}));
    EXPECT_EQ(h.toText(), kHeader +
                              "\n[\\Software]\n\n"
                              "[\\Software\\Tidy]\n"
                              "\"Count\"=dword:0000000a\n"
                              "\"Name\"=\"a\\\"b\"\n"
                              "@=\"d\"\n"
                              "\"Bin\"=hex:01,ab\n\nEND\n");
}

// Accepted here are a ; comment, CRLF line ends, a trailing backslash in a key, short or
// mixed-case hex, an empty hex:, blank lines after END, and a second section for the same key in
// another case, which merges into the first.
TEST(HiveText, HandWrittenFileIsAccepted) {
    std::string text = kHeader +
                       "; edited by hand\r\n"
                       "[\\Software\\Tidy\\]\r\n"
                       "\"A\"=dword:A\r\n"
                       "\r\n"
                       "[\\SOFTWARE\\tidy]\r\n"
                       "\"B\"=hex:0F,fF\r\n"
                       "\"C\"=hex:\r\n"
                       "END\r\n\r\n";
    RegistryHive::ParseError err;
    auto h = RegistryHive::parse(text, &err);
    ASSERT_TRUE(h.has_value()) << "line " << err.line << ": " << err.message;
    EXPECT_EQ(h->subKeys("Software"), std::vector<std::string>{"Tidy"});
    // dword digits are hex, so "A" reads back as 10.
    EXPECT_EQ(h->readValue("software\\tidy", "a"), RegValue::Dword(10));
    EXPECT_EQ(h->readValue("software\\tidy", "b"), RegValue::Binary({0x0f, 0xff}));
    EXPECT_EQ(h->readValue("software\\tidy", "c"), RegValue::Binary({}));
}

TEST(HiveText, MalformedLinesFailWithTheirNumber) {
    struct Case {
        std::string text;
        std::size_t line;
    } cases[] = {
        {"", 1},
        {"Windows Registry Editor Version 5.00\n[\\A]\nEND\n", 1},
        {kHeader + "[\\A]\n\"v\"=dword:1\n", 4},  // no END: cut short
        {kHeader + "[\\A]\n\"v\"=dword:123456789\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=dword:\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=dword:12g\nEND\n", 3},
        {kHeader + "[\\A]\n\n\"v\"=\"open\nEND\n", 4},
        {kHeader + "[\\A]\n\"v\"=\"bad \\q escape\"\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=\"\\x4\"\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=\"raw\ttab\"\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=\"x\" trailing\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\" = \"x\"\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=hex:1,02\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=hex:01,,02\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=hex:01,\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"=string:x\nEND\n", 3},
        {kHeader + "[\\A]\n\"v\"\nEND\n", 3},
        {kHeader + "\"v\"=dword:1\nEND\n", 2},
        {kHeader + "[A]\nEND\n", 2},
        {kHeader + "[\\A\\\\B]\nEND\n", 2},
        {kHeader + "[\\A\nEND\n", 2},
        {kHeader + "[]\nEND\n", 2},
        {kHeader + "[\\A]\n\"v\"=dword:1\n\"V\"=dword:2\nEND\n", 4},
        {kHeader + "[\\A]\nv=dword:1\nEND\n", 3},
        {kHeader + "[\\A]\nEND\n[\\B]\n", 4},
        {kHeader + " [\\A]\nEND\n", 2},
    };
    for (const auto& c : cases) {
        RegistryHive::ParseError err;
        EXPECT_FALSE(RegistryHive::parse(c.text, &err).has_value()) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text << "\n" << err.message;
        EXPECT_FALSE(err.message.empty());
    }
}

// A file cut anywhere (short of only its last line end) is refused as a whole.
TEST(HiveText, EveryTruncationIsDetected) {
    RegistryHive h;
    h.writeValue("\\Software\\Tidy\\Options", "ShowHF", RegValue::Dword(1));
    h.writeValue("\\Software\\Tidy\\Options", "Language", RegValue::String("english.lng"));
    h.writeValue("\\Software\\Tidy\\Options", "Config_Version", RegValue::Binary({0, 0, 0, 0, 0, 0x7d, 0xe3, 0x40}));
    h.createKey("\\Software\\Tidy\\Startup");
    const std::string text = h.toText();
    ASSERT_TRUE(RegistryHive::parse(text).has_value());
    // Dropping only the final newline still parses, but every shorter cut must fail, including
    // cuts that leave "EN" or "E".
    ASSERT_TRUE(RegistryHive::parse(text.substr(0, text.size() - 1)).has_value());
    // Cuts run from 0 (the empty text) up to size − 2.
    for (std::size_t cut = 0; cut + 1 < text.size(); ++cut)
        EXPECT_FALSE(RegistryHive::parse(text.substr(0, cut)).has_value()) << "cut at " << cut;
}

// A damaged file gives back every well-formed value; only what is damaged is skipped,
// and each problem is named with its line.
TEST(HiveText, SalvageKeepsEveryWellFormedValue) {
    // body has two keys and ends each with a blank line, matching what toText writes.
    const std::string body = "[\\A]\n\"one\"=dword:1\n\"two\"=\"2\"\n\n[\\B]\n\"three\"=hex:03\n\n";
    struct Case {
        const char* what;
        std::string text;
        std::string kept;  // the salvaged tree as text, without header and END
        std::vector<std::size_t> problemLines;
    } cases[] = {
        {"whole", kHeader + body + "END\n", body, {}},
        {"stray line after END", kHeader + body + "END\nx\n", body, {10}},
        {"second copy after END", kHeader + body + "END\n" + kHeader + "[\\A]\n\"one\"=dword:9\n\"four\"=dword:4\nEND\n",
         "[\\A]\n\"one\"=dword:00000001\n\"two\"=\"2\"\n\"four\"=dword:00000004\n\n[\\B]\n\"three\"=hex:03\n\n", {10, 12}},
        {"cut after a whole line", kHeader + "[\\A]\n\"one\"=dword:1\n", "[\\A]\n\"one\"=dword:00000001\n\n", {4}},
        // What is left of a cut number still looks like a number: the unfinished line is dropped.
        {"cut inside a number", kHeader + "[\\A]\n\"one\"=dword:1\n\"two\"=dword:0000000", "[\\A]\n\"one\"=dword:00000001\n\n",
         {4, 5}},
        {"cut inside a key line", kHeader + "[\\A]\n\"one\"=dword:1\n[\\B", "[\\A]\n\"one\"=dword:00000001\n\n", {4, 5}},
        {"one damaged value", kHeader + "[\\A]\n\"one\"=dword:zz\n\"two\"=\"2\"\nEND\n", "[\\A]\n\"two\"=\"2\"\n\n", {3}},
        {"damaged key line: its values have no key", kHeader + "[A]\n\"one\"=dword:1\n[\\B]\n\"two\"=\"2\"\nEND\n",
         "[\\B]\n\"two\"=\"2\"\n\n", {2, 3}},
        {"a value twice: the first stays", kHeader + "[\\A]\n\"v\"=dword:1\n\"V\"=dword:2\nEND\n",
         "[\\A]\n\"v\"=dword:00000001\n\n", {4}},
        {"wrong first line", "Pelmora Tidyrex registry hive\n" + body + "END\n", body, {1}},
        {"garbage", std::string("\x7f" "ELF\x01\x02\n\0\0\0\n", 11), "", {1, 2, 3}},
        {"empty", "", "", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RegistryHive::ParseError> problems;
        RegistryHive h = RegistryHive::salvage(c.text, &problems);
        // The expected tree comes from strict parsing of the kept text, and both sides are
        // compared through toText.
        RegistryHive expected = RegistryHive::parse(kHeader + "\n" + c.kept + "END\n").value();
        EXPECT_EQ(h.toText(), expected.toText());
        std::vector<std::size_t> lines;
        for (const auto& p : problems) {
            lines.push_back(p.line);
            EXPECT_FALSE(p.message.empty());
        }
        EXPECT_EQ(lines, c.problemLines);
        // Strict parsing must succeed exactly when salvage reported no problems.
        EXPECT_EQ(RegistryHive::parse(c.text).has_value(), c.problemLines.empty()) << "strict parsing agrees";
    }
}

}  // namespace
}  // namespace tidyrex::platform
