// The host's records wired to devhost's services: the utilities table and
// the call record a command is made with.
#include "devhost/core/dev_host.h"
#include "devhost/core/services.h"

namespace devhost {

UtilityServices MakeUtilityServices() {
  UtilityServices utilities{};
  utilities.copyImage = internal::CopyImage;
  utilities.fillImage = internal::FillImage;
  utilities.newHandle = internal::NewHandle;
  utilities.lockHandle = internal::LockHandle;
  utilities.dispose = internal::DisposeHandle;
  utilities.format = internal::FormatString;
  utilities.copyString = internal::CopyString;
  return utilities;
}

void InitCallRecord(HostCallRecord* call, UtilityServices* utilities,
                    uint32_t effect) {
  *call = HostCallRecord{};
  call->addParameter = internal::AddParameter;
  call->createStringTable = internal::CreateStringTable;
  call->getString = internal::GetString;
  call->releaseStringTable = internal::ReleaseStringTable;
  call->utilities = utilities;
  call->effect = effect;
  call->downsampleXNumerator = 1;
  call->downsampleXDenominator = 1;
  call->downsampleYNumerator = 1;
  call->downsampleYDenominator = 1;
}

}  // namespace devhost
