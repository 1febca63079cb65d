/*
 * Passes VST3 connection messages from one side of an instance to the other. The host connects the
 * proxy to the real other side, and the proxy then connects its source to itself, so the source's
 * notify calls arrive here and go on to the destination. The proxy holds a reference on source for
 * its whole life and on destination only while connected. It starts with one reference for its
 * creator and deletes itself when the count reaches zero.
 */
#include "tests/host/unload/ConnectionProxy.h"

using namespace Steinberg;

ConnectionProxy::ConnectionProxy (Vst::IConnectionPoint* sourceToStandFor) : source (sourceToStandFor)
{
    source->addRef();
}

ConnectionProxy::~ConnectionProxy()
{
    if (destination != nullptr)
        destination->release();
    source->release();
}

tresult PLUGIN_API ConnectionProxy::connect (Vst::IConnectionPoint* other)
{
    // Only one connection is held at a time, so a second connect fails until disconnect.
    if (other == nullptr || destination != nullptr)
        return kInvalidArgument;
    // Destination is set before source->connect, so a message the source sends from within connect
    // already reaches it.
    destination = other;
    destination->addRef();
    const auto result = source->connect (this);
    if (result != kResultOk)
    {
        destination->release();
        destination = nullptr;
    }
    return result;
}

tresult PLUGIN_API ConnectionProxy::disconnect (Vst::IConnectionPoint*)
{
    if (destination == nullptr)
        return kResultFalse;
    // The argument is ignored: any disconnect ends the single connection.
    source->disconnect (this);
    destination->release();
    destination = nullptr;
    return kResultOk;
}

tresult PLUGIN_API ConnectionProxy::notify (Vst::IMessage* message)
{
    return destination != nullptr ? destination->notify (message) : kResultFalse;
}

tresult PLUGIN_API ConnectionProxy::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Vst::IConnectionPoint::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *object = static_cast<Vst::IConnectionPoint*> (this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API ConnectionProxy::addRef() { return ++references; }

uint32 PLUGIN_API ConnectionProxy::release()
{
    const auto left = --references;
    if (left == 0)
        delete this;
    return left;
}
