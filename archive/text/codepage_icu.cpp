// Code-page conversion through ICU, with windows-1251 as the default code
// page.
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "maf/codepage.h"

namespace maf {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's names for the tables that match Windows' own.
const char* IcuName(CodePage code_page) {
  const unsigned n = code_page.number();
  switch (n) {
    // What ZIP names not marked as UTF-8 are in, by that format.
    case 437:
      return "ibm-437_P100-1995";
    case 866:
      return "ibm-866_P100-1995";
    case 874:
      return "windows-874-2000";
    case 932:
      return "ibm-943_P15A-2003";
    case 936:
      return "windows-936-2000";
    case 949:
      return "windows-949-2000";
    case 950:
      return "windows-950-2000";
  }
  static const std::array<std::string, 9> kWindows = [] {
    std::array<std::string, 9> names;
    for (unsigned i = 0; i < names.size(); ++i) names[i] = "windows-" + std::to_string(1250 + i);
    return names;
  }();
  if (n >= 1250 && n <= 1258) return kWindows[n - 1250].c_str();
  throw std::invalid_argument("code page " + std::to_string(n) + " is not available");
}

// ICU converters keep state and are not thread-safe: one per thread and
// code page.
UConverter* Converter(CodePage code_page) {
  thread_local std::map<unsigned, ConverterPtr> converters;
  ConverterPtr& slot = converters[code_page.number()];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open(IcuName(code_page), &status));
    if (U_FAILURE(status) || !c) {
      converters.erase(code_page.number());
      throw std::runtime_error(code_page.Name() + " converter unavailable");
    }
    slot = std::move(c);
  }
  return slot.get();
}

// Converts `text` with no substitution, and with the table's fallback
// mappings (U+FF0F FULLWIDTH SOLIDUS to "/", for one) only when `fallback`;
// returns false when some character has no mapping.
bool ConvertExact(std::u16string_view text, CodePage code_page, std::string& out,
                  bool fallback = false) {
  UConverter* c = Converter(code_page);
  ucnv_reset(c);
  ucnv_setFallback(c, fallback);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  out.resize(text.size() * 2 + 4);
  const int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const UChar*>(text.data()),
                                    static_cast<int32_t>(text.size()), &status);
  UErrorCode reset_status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                        &reset_status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

// One code point that has no exact mapping: try the base letter of its
// canonical decomposition (é -> e, Ё stays Ё), as the system's best-fit
// tables do for accented letters; otherwise the default character "?".
void AppendBestFit(char32_t cp, CodePage code_page, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed;
    if (nfd->getDecomposition(static_cast<UChar32>(cp), decomposed) && decomposed.length() > 0) {
      const UChar32 base = decomposed.char32At(0);
      char16_t units[2];
      int32_t len = 0;
      U16_APPEND_UNSAFE(units, len, base);
      std::string mapped;
      if (base != static_cast<UChar32>(cp) &&
          ConvertExact(std::u16string_view(units, len), code_page, mapped)) {
        out += mapped;
        return;
      }
    }
  }
  out += '?';
}

// Whether `mapped`, what a character without an exact equivalent would
// become, is one that gives a path its structure: a separator, a drive's
// colon, a dot of "..", or a wildcard. Such a fallback would store a
// path other than the file's (FULLWIDTH REVERSE SOLIDUS as "\"), so the
// character is stored as "?" instead.
bool ChangesPathStructure(std::string_view mapped) {
  return mapped.size() == 1 &&
         std::string_view("\\/:.*?\"<>|").find(mapped[0]) != std::string_view::npos;
}

// Appends the code points of `text` one by one, each exactly, by the
// table's fallback, or by best fit, while the result stays within `limit`
// bytes.
void AppendByCharacter(std::u16string_view text, CodePage code_page, std::size_t limit,
                       std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = text[i];
    std::size_t n = 1;
    if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(text[i], text[i + 1]);
      n = 2;
    }
    std::string mapped;
    if (!ConvertExact(text.substr(i, n), code_page, mapped) &&
        (!ConvertExact(text.substr(i, n), code_page, mapped, true) ||
         ChangesPathStructure(mapped))) {
      mapped.clear();
      AppendBestFit(cp, code_page, mapped);
    }
    if (out.size() + mapped.size() > limit) return;
    out += mapped;
    i += n;
  }
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x80; });
}

}  // namespace

CodePage CodePage::Default() { return CodePage(1251); }

std::string EncodeText(std::u16string_view text, CodePage code_page) {
  std::string out;
  if (IsAscii(text)) {
    out.assign(text.begin(), text.end());
  } else if (!ConvertExact(text, code_page, out)) {
    out.clear();
    AppendByCharacter(text, code_page, std::string::npos, out);
  }
  return out;
}

std::string EncodeName(std::u16string_view text, CodePage code_page) {
  text = text.substr(0, std::min(text.size(), kMaxNameBytes));
  std::string out = EncodeText(text, code_page);
  if (out.size() > kMaxNameBytes) {
    // Only where characters take more than one byte: cut between two.
    out.clear();
    AppendByCharacter(text, code_page, kMaxNameBytes, out);
  }
  return out;
}

std::string EncodeName(std::u16string_view text) { return EncodeName(text, CodePage::Default()); }

std::u16string DecodeName(std::string_view bytes, CodePage code_page) {
  if (bytes.empty()) return {};
  UConverter* c = Converter(code_page);
  ucnv_reset(c);
  ucnv_setFallback(c, true);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  const int32_t n =
      ucnv_toUChars(c, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                    bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::u16string(bytes.size(), u'\uFFFD');
  out.resize(static_cast<std::size_t>(n));
  // No Windows code page gives a byte a C1 control, but ICU maps their
  // undefined bytes (0x98 in windows-1251, 0x81 in windows-1252, ...) to
  // the C1 control of the same number all the same. An undefined byte is
  // shown as the replacement character instead.
  for (char16_t& c : out) {
    if (c >= 0x80 && c <= 0x9F) c = u'\uFFFD';
  }
  return out;
}

std::u16string DecodeName(std::string_view bytes) { return DecodeName(bytes, CodePage::Default()); }

namespace {

// A byte's UTF-8 form in a code page with one byte a character: at most
// three bytes.
struct Utf8Form {
  std::array<char, 3> bytes;
  std::size_t length;
};
using Utf8Table = std::array<Utf8Form, 256>;

// The UTF-8 forms of the bytes of `code_page`, taken from the converter once
// per code page and thread; the table last used is kept at hand, since long
// listings decode a name for every member.
const Utf8Table& Utf8FormsOf(CodePage code_page) {
  thread_local std::map<unsigned, Utf8Table> tables;
  thread_local const Utf8Table* last = nullptr;
  thread_local unsigned last_number = 0;
  if (last != nullptr && last_number == code_page.number()) return *last;
  auto found = tables.find(code_page.number());
  if (found == tables.end()) {
    Utf8Table table{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::string utf8 = Utf16ToUtf8(DecodeName(std::string_view(&byte, 1), code_page));
      Utf8Form& form = table[static_cast<std::size_t>(b)];
      form.length = std::min(utf8.size(), form.bytes.size());
      std::copy_n(utf8.begin(), form.length, form.bytes.begin());
    }
    found = tables.emplace(code_page.number(), table).first;
  }
  last = &found->second;
  last_number = code_page.number();
  return *last;
}

}  // namespace

void AppendNameUtf8(std::string_view bytes, std::string& out, CodePage code_page) {
  if (!code_page.IsSingleByte()) {
    out += Utf16ToUtf8(DecodeName(bytes, code_page));
    return;
  }
  // Each byte's form is copied into place.
  const Utf8Table& forms = Utf8FormsOf(code_page);
  const std::size_t start = out.size();
  out.resize(start + 3 * bytes.size());
  char* next = out.data() + start;
  for (const char c : bytes) {
    const Utf8Form& form = forms[static_cast<unsigned char>(c)];
    std::memcpy(next, form.bytes.data(), form.bytes.size());
    next += form.length;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

void AppendNameUtf8(std::string_view bytes, std::string& out) {
  AppendNameUtf8(bytes, out, CodePage::Default());
}

}  // namespace maf
