import type { AgentCatalog, AgentProvider } from "@/features/agents";

/**
 * The catalogue an isolated run for a teammate may use: only the providers
 * whose remote credentials this computer keeps, each signed in, with this
 * computer's models for it, else one "default" model.
 */
export function remoteRunCatalog(local: AgentCatalog | null, remoteProviders: readonly string[]): AgentCatalog {
  const known = new Map((local?.providers ?? []).map((provider) => [provider.id, provider]));
  const ids = [...new Set(remoteProviders.map((id) => id.trim()).filter(Boolean))];
  const providers: AgentProvider[] = ids.map((id) => {
    const own = known.get(id);
    const models = own?.models.length ? own.models : [{ id: "default", name: "default", providerId: id }];
    return { id, name: own?.name ?? id, auth: own?.auth ?? {}, authenticated: true, models };
  });
  const keepsDefault = Boolean(local?.defaultProvider && ids.includes(local.defaultProvider));
  return {
    available: true,
    providers,
    defaultProvider: keepsDefault ? local!.defaultProvider : null,
    defaultModel: keepsDefault ? (local!.defaultModel ?? null) : null,
  };
}
