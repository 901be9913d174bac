// What every kernel check test shares: buffers between guards of marked
// elements, to compare two kernels' writes byte for byte and to see any
// write outside a buffer; and the forms a check runs, taken from the record
// the job's own dispatcher fills (ChooseBevelKernels) for each vector form it
// can choose, so that a check holds the very function a render runs, each
// skipped with its reason where the build or the processor lacks it, so that
// no check can pass by comparing the plain form with itself.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "render/bevel_kernels.h"
#include "render/cpu_support.h"

namespace kernel_check {

// `size` elements between two guards of kGuardElements elements, all of
// them `mark` at first.
template <typename T>
class GuardedBuffer {
 public:
  static constexpr size_t kGuardElements = 64;

  GuardedBuffer(size_t size, T mark)
      : size_(size), mark_(mark), memory_(size + 2 * kGuardElements, mark) {}

  T* data() { return memory_.data() + kGuardElements; }
  const T* data() const { return memory_.data() + kGuardElements; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }

  // Guard elements that no longer hold the mark.
  size_t SpoiltGuards() const {
    size_t spoilt = 0;
    for (size_t k = 0; k < kGuardElements; ++k) {
      spoilt += memory_[k] != mark_;
      spoilt += memory_[kGuardElements + size_ + k] != mark_;
    }
    return spoilt;
  }

  // Elements, guards included, that differ from the other buffer's (of the
  // same size; every element counts if the sizes differ).
  size_t Mismatches(const GuardedBuffer& other) const {
    if (other.memory_.size() != memory_.size()) {
      return memory_.size() + other.memory_.size();
    }
    size_t mismatches = 0;
    for (size_t k = 0; k < memory_.size(); ++k) {
      mismatches += memory_[k] != other.memory_[k];
    }
    return mismatches;
  }

 private:
  size_t size_;
  T mark_;
  std::vector<T> memory_;
};

// One form of a kernel as a check runs it: its name, the function, and why
// it cannot run here (empty when it can).
template <typename Function>
struct Form {
  const char* name;
  Function function;
  std::string missing;
};

// Why the AVX2 forms cannot run here: empty where they can.
inline std::string MissingAvx2() {
  return CpuSupportsAvx2() ? std::string()
                           : std::string(
                                 "this processor or operating system "
                                 "has no AVX2");
}

// A form shows as its name in the test's messages.
template <typename Function>
void PrintTo(const Form<Function>& form, std::ostream* out) {
  *out << form.name;
}

// The reason a form is missing from this build.
inline std::string MissingFromBuild(const char* what) {
  return std::string("built without ") + what;
}

// The forms of one kernel (the record's member `kernel`) that the dispatcher
// installs for each vector form it can choose: SSE2 and AVX2. A form the
// dispatcher refuses is listed with no function and the reason.
template <typename Function>
std::vector<Form<Function>> InstalledForms(Function BevelKernels::*kernel) {
  const struct {
    KernelForm form;
    const char* name;
  } choices[] = {{KernelForm::kSse2, "Sse2"}, {KernelForm::kAvx2, "Avx2"}};
  std::vector<Form<Function>> forms;
  for (const auto& choice : choices) {
    BevelKernels kernels{};
    if (ChooseBevelKernels(choice.form, &kernels) &&
        kernels.form == choice.form) {
      forms.push_back({choice.name, kernels.*kernel, std::string()});
      continue;
    }
#if defined(__SSE2__)
    forms.push_back({choice.name, nullptr, MissingAvx2()});
#else
    forms.push_back({choice.name, nullptr, MissingFromBuild("SSE2")});
#endif
  }
  return forms;
}

// The test name of a form, for INSTANTIATE_TEST_SUITE_P.
template <typename Function>
std::string FormName(const testing::TestParamInfo<Form<Function>>& info) {
  return info.param.name;
}

}  // namespace kernel_check

// Skips the running test, saying why, where the form cannot run here.
#define KERNEL_CHECK_SKIP_MISSING(form)                      \
  do {                                                       \
    if (!(form).missing.empty()) {                           \
      GTEST_SKIP() << (form).name << ": " << (form).missing; \
    }                                                        \
  } while (false)
