#pragma once

#include <exception>
#include <string>

/// The library's exception; its text always begins "iException: ".
class iException : public std::exception {
public:
  explicit iException(const std::string& message);
  iException(const iException& other) = default;
  ~iException() override;
  const char* what() const noexcept override;

private:
  std::string text;
};
