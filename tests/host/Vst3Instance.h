#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

class ConnectionProxy;

// One instance of a module's audio effect, made the way hosts make one, and
// the factory it came from: the component made and initialised with the
// host's context, its controller made and initialised with it too, the two
// connected through proxies, the controller given the host's component
// handler and then the component's state. For the hosts that talk to the
// bundle's module without JUCE.
//
// Its destructor releases nothing: a host that ends the instance does it step
// by step with the calls below, in the order it chooses, and one that keeps it
// to the end of the process, or stops half-way, leaves all it holds in place,
// where the module may still use it.
class Vst3Instance
{
public:
    Vst3Instance() = default;
    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    // Makes the instance from the factory that GetPluginFactory handed out
    // (its reference is this object's from now on). Null when the instance
    // stands, else the step that failed: "GetPluginFactory" (no factory),
    // "the component", "the controller", "the connection points" or
    // "connect". The context and the handler outlive the instance.
    const char* make (Steinberg::IPluginFactory* pluginFactory, Steinberg::FUnknown* hostContext,
                      Steinberg::Vst::IComponentHandler& handler);

    // Once made, until that side is ended.
    Steinberg::Vst::IComponent& getComponent() const noexcept { return *component; }
    Steinberg::Vst::IEditController& getController() const noexcept { return *controller; }

    // The steps of the end, for an instance that was made; each does its
    // part once. The factory released; the two sides disconnected and the
    // proxies released; one side terminated and released.
    void releaseFactory();
    void disconnect();
    void endComponent();
    void endController();

private:
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    ConnectionProxy* componentProxy = nullptr;
    ConnectionProxy* controllerProxy = nullptr;
};
