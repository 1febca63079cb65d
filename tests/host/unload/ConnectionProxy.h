#pragma once

#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>

// What a host puts between a component and its controller, as the VST3 SDK's
// hosting does: each side is connected to a proxy of the other, never to the
// other itself, and the proxy passes the messages on. Holds a reference to
// the side it stands in for and to the side it talks to while connected.
class ConnectionProxy final : public Steinberg::Vst::IConnectionPoint
{
public:
    // Takes a reference to source, the side this proxy stands in for.
    explicit ConnectionProxy (Steinberg::Vst::IConnectionPoint* source);

    // Connects source to this proxy, which then passes source's messages to
    // destination.
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* destination) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* destination) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~ConnectionProxy();

    std::atomic<Steinberg::uint32> references { 1 };
    Steinberg::Vst::IConnectionPoint* source = nullptr;
    Steinberg::Vst::IConnectionPoint* destination = nullptr;
};
