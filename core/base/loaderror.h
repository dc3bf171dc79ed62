#pragma once
// The failure of loading something described by a file from outside (a
// generator description, a WAV file): user texts, headline first, then the
// causes, outermost first. The headline goes to the main log when the error
// is made. The utility layer above turns the texts into its own error when
// it shows them.

#include <stdexcept>
#include <string>
#include <vector>

namespace k7700
{

class LoadError : public std::runtime_error
{
  public:
    explicit LoadError(const std::wstring& text);
    // The headline, then the cause's texts.
    LoadError(const std::wstring& text, const LoadError& cause);
    // The same, with the technical detail going to the main log instead of
    // the headline.
    LoadError(const std::wstring& text, const std::wstring& detail, const LoadError& cause);
    const std::vector<std::wstring>& GetTexts() const { return texts_; }

  private:
    std::vector<std::wstring> texts_;
};

} // namespace k7700
