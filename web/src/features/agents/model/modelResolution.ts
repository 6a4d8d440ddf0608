import type { AgentCatalog, AgentProvider } from "../api";

/** A provider and one of its models. */
export interface ModelChoice {
  provider: string;
  model: string;
}

export type ModelResolution =
  | { ok: true; source: "user" | "default"; model: ModelChoice }
  | { ok: false; reason: "unconfigured" | "provider-missing" };

function complete(choice: Partial<ModelChoice> | null | undefined): ModelChoice | null {
  const provider = choice?.provider?.trim() ?? "";
  const model = choice?.model?.trim() ?? "";
  return provider && model ? { provider, model } : null;
}

function catalogProvider(catalog: AgentCatalog, providerId: string): AgentProvider | undefined {
  return catalog.providers.find((provider) => provider.id === providerId);
}

/** Signed in, or offering at least one model it can run. */
function isUsable(provider: AgentProvider | undefined): provider is AgentProvider {
  return (
    provider !== undefined && (provider.authenticated || provider.models.some((model) => model.available !== false))
  );
}

/** Without a catalogue (a browser, a host not started yet) nothing can be ruled out. */
function mayRun(catalog: AgentCatalog | null | undefined, providerId: string): boolean {
  if (!catalog?.available) return true;
  return isUsable(catalogProvider(catalog, providerId));
}

/**
 * The model an agent runs with for a user: the user's own complete binding
 * first (and only it, even when the agent's default would work), else the
 * agent's own provider and model.
 */
export function resolveAgentModel(
  agent: Partial<ModelChoice>,
  binding: Partial<ModelChoice> | null | undefined,
  catalog: AgentCatalog | null | undefined,
): ModelResolution {
  const own = complete(binding);
  if (own)
    return mayRun(catalog, own.provider)
      ? { ok: true, source: "user", model: own }
      : { ok: false, reason: "provider-missing" };
  const fallback = complete(agent);
  if (!fallback) return { ok: false, reason: "unconfigured" };
  return mayRun(catalog, fallback.provider)
    ? { ok: true, source: "default", model: fallback }
    : { ok: false, reason: "provider-missing" };
}

/** A resolution kept only when this computer's catalogue really offers that model. */
export function requireModelInCatalog(
  resolution: ModelResolution,
  catalog: AgentCatalog | null | undefined,
): ModelResolution {
  if (!resolution.ok) return resolution;
  const provider = catalog?.available ? catalogProvider(catalog, resolution.model.provider) : undefined;
  const listed = isUsable(provider) && provider.models.some((model) => model.id === resolution.model.model);
  return listed ? resolution : { ok: false, reason: "provider-missing" };
}

/** The provider an agent runs with for a user, or "" when neither the user nor the agent set one. */
export function agentProviderFor(
  agent: Partial<ModelChoice>,
  binding: Partial<ModelChoice> | null | undefined,
): string {
  return (complete(binding) ?? complete(agent))?.provider ?? "";
}

/** A desktop runner as the agent choice reads it. */
export interface RunnerOffer {
  project_ids: readonly string[] | null;
  providers: readonly string[] | null;
}

export function runnerCanRunAgent(runner: RunnerOffer, projectId: string, providerId: string): boolean {
  return (
    providerId !== "" && (runner.project_ids ?? []).includes(projectId) && (runner.providers ?? []).includes(providerId)
  );
}

/** Catalogue entries for providers this computer does not describe, each with one "default" model. */
export function placeholderProviders(
  providerIds: readonly string[],
  catalog: AgentCatalog | null | undefined,
): AgentProvider[] {
  const known = new Set((catalog?.providers ?? []).map((provider) => provider.id));
  return [...new Set(providerIds)]
    .filter((id) => !known.has(id))
    .map((id) => ({
      id,
      name: id,
      authenticated: false,
      auth: {},
      models: [{ id: "default", name: "default", providerId: id }],
    }));
}
