// The seven parameters, declared to the host from one table in the order the
// host shows them and the render finds them (index 0 is the host's layer).
#include <cstring>

#include "host/param_table.h"
#include "host/plugin_main.h"

const ParamDeclaration kParamDeclarations[kDeclaredParamCount] = {
    // kind          name                     default   min       max choices
    {kParamColor, kStringColor, 0, 0, 0, -1},
    {kParamAngle, kStringAngle, 0x780000, 0, 0, -1},
    {kParamSlider, kStringDepth, 0x50000, 0x10000, 0x140000, -1},
    {kParamSlider, kStringBlur, 0x50000, 0, 0x320000, -1},
    {kParamPopup, kStringDirection, 2, 0, 0, kStringDirectionChoices},
    {kParamPopup, kStringStyle, 1, 0, 0, kStringStyleChoices},
    {kParamPopup, kStringShowBevel, 2, 0, 0, kStringShowBevelChoices},
};

static void FillValueArea(const ParamDeclaration& declared, uint32_t table,
                          GetStringFn getString, ParamRecord* record) {
  switch (declared.kind) {
    case kParamColor: {
      const Pixel8 opaqueWhite = {255, 255, 255, 255};
      record->value.color.value = opaqueWhite;
      record->value.color.defaultValue = opaqueWhite;
      break;
    }
    case kParamAngle:
      record->value.angle.value = declared.defaultValue;
      record->value.angle.defaultValue = declared.defaultValue;
      break;
    case kParamSlider: {
      // The value and description texts stay empty.
      ParamSliderValue& slider = record->value.slider;
      slider.value = declared.defaultValue;
      slider.acceptedMin = declared.minimum;
      slider.acceptedMax = declared.maximum;
      slider.sliderMin = declared.minimum;
      slider.sliderMax = declared.maximum;
      slider.defaultValue = declared.defaultValue;
      slider.precision = 1;
      break;
    }
    case kParamPopup: {
      // The host keeps the pointer the string service gave, not a copy.
      ParamPopupValue& popup = record->value.popup;
      popup.value = declared.defaultValue;
      popup.choiceCount = 2;
      popup.defaultChoice = static_cast<int16_t>(declared.defaultValue);
      popup.choiceNames = getString(table, declared.choices);
      break;
    }
    default:
      break;
  }
}

HostError HandleParamsSetup(HostCallRecord* call, PluginReplyRecord* reply,
                            ParamList, LayerImage*) {
  const uint32_t table =
      static_cast<GlobalState*>(*call->globalState)->stringTable;
  // One record serves all seven; the host copies it.
  ParamRecord record;
  for (const ParamDeclaration& declared : kParamDeclarations) {
    std::memset(&record, 0, sizeof(record));
    record.kind = declared.kind;
    call->utilities->copyString(record.name,
                                call->getString(table, declared.name));
    FillValueArea(declared, table, call->getString, &record);
    const HostError error = call->addParameter(call->effect, -1, &record);
    if (error != kHostOk) {
      return error;
    }
  }
  reply->paramCount = kDeclaredParamCount + 1;
  return kHostOk;
}
