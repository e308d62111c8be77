// The host's output drivers as the application sees them.
#pragma once

#include "app/Saida.h"
#include "host/SaidaAudio.h"

#include <memory>
#include <string>

namespace host {

class SaidaDoHost : public app::Saida {
public:
    explicit SaidaDoHost(std::unique_ptr<SaidaAudio> s) : s_(std::move(s)) {}
    ~SaidaDoHost() override { s_->parar(); }
    void iniciar() override { s_->iniciar(); }
    void parar() override { s_->parar(); }
    double latencia() const override { return s_->latencia(); }
    std::string nome() const override { return s_->nome(); }
    // The driver itself: its buffer, rate, load and late-buffer count.
    SaidaAudio& driver() { return *s_; }
    const SaidaAudio& driver() const { return *s_; }

private:
    std::unique_ptr<SaidaAudio> s_;
};

}  // namespace host
