import path from 'node:path';

import { readPrivateJson, writePrivateJson } from './private_file.mjs';
import { productDir } from './settings.mjs';

// The catalogue of agent providers and models on this computer, and the
// user's default model, kept in <product>/pi/agent-defaults.json.

export class Catalog {
  constructor({ env = process.env, providers, settings }) {
    this.file = path.join(productDir(env), 'pi', 'agent-defaults.json');
    this.providers = providers;
    this.settings = settings;
  }

  defaults() {
    const stored = readPrivateJson(this.file);
    const providerId =
      typeof stored.providerId === 'string' && this.#known(stored.providerId)
        ? stored.providerId
        : this.settings.defaultProvider || 'scripted';
    const provider = this.#known(providerId) ? this.providers.get(providerId) : this.providers.get('scripted');
    const models = provider.models();
    const modelId =
      stored.providerId === provider.id && models.some((model) => model.id === stored.modelId)
        ? stored.modelId
        : (models[0]?.id ?? null);
    return { providerId: provider.id, modelId };
  }

  #known(id) {
    return this.providers.all.some((provider) => provider.id === id);
  }

  async #providerRecord(provider) {
    const { authenticated, authLabel } = provider.authentication();
    const cli = await provider.cli();
    const available = provider.installed() && authenticated;
    return {
      id: provider.id,
      name: provider.name,
      authenticated,
      ...(authLabel ? { authLabel } : {}),
      auth: cli ? { cli } : {},
      // What the provider can do in a run: MCP tools through its command-line
      // tool, or through the provider itself.
      capabilities: { mcp: cli ? cli.supportsMcp === true : provider.capabilities?.mcp === true },
      models: provider
        .models()
        .map((model) => ({ id: model.id, name: model.name, providerId: provider.id, available })),
    };
  }

  async catalog() {
    const providers = await Promise.all(this.providers.all.map((provider) => this.#providerRecord(provider)));
    const { providerId, modelId } = this.defaults();
    return { available: true, providers, defaultProvider: providerId, defaultModel: modelId };
  }

  // The office's own agent jobs choose among the same providers; a provider
  // asked for by name becomes the default of the answer when it exists.
  async officeCatalog(params) {
    const catalog = await this.catalog();
    const wanted = typeof params?.providerId === 'string' ? params.providerId : null;
    const chosen = wanted && catalog.providers.find((provider) => provider.id === wanted);
    if (!chosen || chosen.id === catalog.defaultProvider) return catalog;
    return { ...catalog, defaultProvider: chosen.id, defaultModel: chosen.models[0]?.id ?? null };
  }

  setDefaultModel(params) {
    const provider = this.providers.get(String(params?.providerId ?? ''));
    const modelId = typeof params?.modelId === 'string' ? params.modelId : '';
    if (!provider.models().some((model) => model.id === modelId)) {
      throw new Error(`Modello sconosciuto per ${provider.name}: ${modelId}`);
    }
    writePrivateJson(this.file, { providerId: provider.id, modelId });
    return null;
  }

  async logout(params) {
    await this.providers.get(String(params?.providerId ?? '')).logout();
    return null;
  }
}
