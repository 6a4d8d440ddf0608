import { createCliProviders } from './cli.mjs';
import { createScriptedProvider } from './scripted.mjs';

// Every provider has the same shape:
//   id, name, kind ("builtin" | "cli"), installed(), models(), authentication(),
//   cli() -> the command-line tool's record or null, capabilities?: {mcp} (without a tool), logout()
//   run(input, turn) -> {text, usage?}: turn.emit(event), turn.ask(request) -> answer,
//     turn.redact(text) (for prompt text), turn.mcp.client(id or slug) (a started MCP server of
//     the run), turn.signal, turn.forTeammate (a teammate's run:
//     never on this computer owner's own logins)
//   login(flow): flow.emit(event), flow.nextInput(), flow.onInput(listener), flow.signal, flow.remote
export function createProviders({ settings, log, env = process.env, credentials, defaultProvider = () => null }) {
  const all = [createScriptedProvider(settings), ...createCliProviders({ log, env, credentials })];
  const byId = new Map(all.map((provider) => [provider.id, provider]));
  const get = (id) => {
    const provider = byId.get(id);
    if (!provider) throw new Error(`Agente sconosciuto: ${id}`);
    return provider;
  };
  return {
    all,
    get,
    // A run without a provider uses the user's default, else the configured
    // one, else the built-in one.
    resolve: (id) =>
      get(typeof id === 'string' && id ? id : defaultProvider() || settings.defaultProvider || 'scripted'),
  };
}
