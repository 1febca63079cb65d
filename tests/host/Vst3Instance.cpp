/*
 * Makes a VST3 effect instance from a module's factory and ends it step by step. make() picks the
 * effect class, creates and initialises the component and then its controller, links their
 * connection points both ways through proxies, hands the controller the host's handler and copies
 * the component's state into it. It returns at the first step that fails, leaving whatever was
 * already made in the fields. releaseFactory(), disconnect(), endComponent() and endController()
 * each null what they release, so a repeated call does nothing.
 */
#include "tests/host/Vst3Instance.h"

#include "tests/host/unload/ConnectionProxy.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>

using namespace Steinberg;

namespace
{
// One side terminated, then its connection point and the side released.
template <typename Side>
void end (Side*& side, Vst::IConnectionPoint*& point)
{
    // A side that was never made, or was already ended, is left alone.
    if (side == nullptr)
        return;
    side->terminate();
    point->release();
    side->release();
    side = nullptr;
    point = nullptr;
}
}

const char* Vst3Instance::make (IPluginFactory* pluginFactory, FUnknown* hostContext, Vst::IComponentHandler& handler)
{
    factory = pluginFactory;
    if (factory == nullptr)
        return "GetPluginFactory";
    PClassInfo effect {};
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        // A later match overwrites an earlier one, so with several effect classes the last one
        // listed is made.
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            effect = info;
    }

    if (factory->createInstance (effect.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
        || component->initialize (hostContext) != kResultOk)
        return "the component";
    TUID controllerClass {};
    if (component->getControllerClassId (controllerClass) != kResultOk
        || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller->initialize (hostContext) != kResultOk)
        return "the controller";

    component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
    controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return "the connection points";
    componentProxy = new ConnectionProxy (componentPoint);
    controllerProxy = new ConnectionProxy (controllerPoint);
    // Each proxy wraps one side's point and connects it to the other side's, so messages pass in
    // both directions.
    if (componentProxy->connect (controllerPoint) != kResultOk || controllerProxy->connect (componentPoint) != kResultOk)
        return "connect";

    controller->setComponentHandler (&handler);
    auto* state = new MemoryStream();
    if (component->getState (state) == kResultOk)
    {
        // getState leaves the stream positioned at its end; rewinding lets the controller read the
        // state from the start.
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (state);
    }
    // The stream is released whether or not the component wrote its state; on failure the
    // controller just starts without it.
    state->release();
    return nullptr;
}

void Vst3Instance::releaseFactory()
{
    if (factory == nullptr)
        return;
    factory->release();
    factory = nullptr;
}

void Vst3Instance::disconnect()
{
    if (componentProxy == nullptr)
        return;
    componentProxy->disconnect (controllerPoint);
    controllerProxy->disconnect (componentPoint);
    componentProxy->release();
    controllerProxy->release();
    componentProxy = controllerProxy = nullptr;
}

void Vst3Instance::endComponent()
{
    end (component, componentPoint);
}

void Vst3Instance::endController()
{
    end (controller, controllerPoint);
}
