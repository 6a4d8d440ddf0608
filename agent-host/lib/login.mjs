import { abortable } from './abort.mjs';
import { errorEvent, EVENT } from './events.mjs';

// The provider login flow: one login at a time, fed by loginInput and stopped
// by cancelLogin. Its events carry "login:<id>" or "login:remote:<id>".

export class Logins {
  /** @type {{ controller: AbortController, queued: string[], listener: ((value: string) => void) | null } | null} */
  #active = null;

  constructor({ emit, providers, redactor }) {
    this.emit = emit;
    this.providers = providers;
    this.redactor = redactor;
  }

  async login(params) {
    const providerId = params.providerId;
    if (typeof providerId !== 'string' || !providerId) throw new Error('Provider mancante.');
    if (this.#active) throw new Error('Un accesso è già in corso.');
    const provider = this.providers.get(providerId);
    const remote = params.remote === true;
    const sessionKey = remote ? `login:remote:${providerId}` : `login:${providerId}`;
    const active = { controller: new AbortController(), queued: [], listener: null };
    this.#active = active;
    // A tool's login may print the token it obtained: never as an event.
    const send = (event) => {
      const text = this.redactor.scrubTokens(event.text);
      this.emit(this.redactor.deep({ ...event, ...(text === undefined ? {} : { text }), sessionKey }));
    };
    const flow = {
      remote,
      signal: active.controller.signal,
      emit: send,
      onInput(listener) {
        active.listener = listener;
        for (const value of active.queued.splice(0)) listener(value);
        return () => {
          if (active.listener === listener) active.listener = null;
        };
      },
      nextInput() {
        let stop;
        const next = new Promise((resolve) => {
          stop = flow.onInput((value) => {
            stop();
            resolve(value);
          });
        });
        return abortable(next, active.controller.signal).finally(() => stop());
      },
    };
    try {
      await provider.login(flow);
      send({ type: EVENT.done });
      return { ok: true };
    } catch (error) {
      const message = this.redactor.text(this.redactor.scrubTokens(error?.message || 'Accesso non riuscito'));
      send(errorEvent(message));
      return { ok: false, error: message };
    } finally {
      this.#active = null;
    }
  }

  loginInput(params) {
    const active = this.#active;
    if (!active) throw new Error('Nessun accesso in corso.');
    if (typeof params.value !== 'string') throw new Error('Valore mancante.');
    this.redactor.add(params.value);
    if (active.listener) active.listener(params.value);
    else active.queued.push(params.value);
    return null;
  }

  cancelLogin() {
    this.#active?.controller.abort('Accesso annullato.');
    return null;
  }
}
