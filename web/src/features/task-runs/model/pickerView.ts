// What the runner and model picker shows for a request: its title, its
// explanation, the runner list's heading and notes, whether a model can be
// chosen here and which one is selected first.
import { providerLabel, type AgentCatalog, type ModelChoice } from "@/features/agents";
import { translate } from "@/platform/i18n/translator";
import { catalogHasModel, completeChoice, type PickerRequest } from "./agentChoice";

export type PickerView = {
  remoteOnly: boolean;
  title: string;
  description: string;
  runnersHeading: string | null;
  runnersNote: string | null;
  /** The providers with models a model can be chosen from here; empty when there is no selector. */
  selectable: AgentCatalog["providers"];
  selectorTitle: string;
  noSelectorNote: string | null;
  initial: ModelChoice | null;
  confirmLabel: string;
};

function usableProviders(catalog: AgentCatalog): AgentCatalog["providers"] {
  if (!catalog.available) return [];
  return catalog.providers.filter(
    (provider) =>
      (provider.authenticated || provider.models.some((model) => model.available !== false)) &&
      provider.models.length > 0,
  );
}

function modelText(request: PickerRequest): string {
  const choice =
    completeChoice(request.initial) ??
    completeChoice({ provider: request.agent?.provider ?? "", model: request.agent?.model ?? "" });
  if (choice) return `${choice.provider}/${choice.model}`;
  return providerLabel(request.agent?.provider || request.provider || "");
}

function description(request: PickerRequest, remoteOnly: boolean, name: string): string {
  const pinned = request.reason === "pinned-offline";
  if (remoteOnly && request.runners.length > 0) {
    return translate(pinned ? "agentModels.promptPinnedOffline" : "agentModels.promptNoRuntime");
  }
  if (remoteOnly) {
    if (pinned) return translate("agentModels.promptPinnedOfflineEmpty");
    return request.provider
      ? translate("agentModels.promptNoRuntimeNoProvider", { provider: providerLabel(request.provider) })
      : translate("agentModels.promptNoRuntimeEmpty");
  }
  switch (request.reason) {
    case "provider-missing":
      return translate("agentModels.promptProviderMissing", { name, model: modelText(request) });
    case "unconfigured":
      return translate("agentModels.promptUnconfigured", { name });
    case "ready":
      return translate("agentModels.runSummary", { name });
    default:
      return translate("agentModels.dialogBody", { name });
  }
}

function runnersNote(request: PickerRequest, remoteOnly: boolean): string | null {
  if (request.runners.length > 0 || !(remoteOnly || request.provider)) return null;
  return request.provider
    ? translate("agentModels.noRunnersWithProvider", { provider: providerLabel(request.provider) })
    : translate("agentModels.noRunnersOnline");
}

/** The first selection: the first of these that the catalogue offers. */
function firstSelection(request: PickerRequest, selectable: AgentCatalog["providers"]): ModelChoice | null {
  const candidates = [
    completeChoice(request.initial),
    completeChoice({ provider: request.agent?.provider ?? "", model: request.agent?.model ?? "" }),
    completeChoice({
      provider: request.catalog.defaultProvider ?? "",
      model: request.catalog.defaultModel ?? "",
    }),
  ];
  const found = candidates.find((choice) => choice && catalogHasModel(request.catalog, choice));
  if (found) return found;
  const first = selectable[0];
  return first ? { provider: first.id, model: first.models[0].id } : null;
}

export function pickerView(request: PickerRequest): PickerView {
  const remoteOnly = request.reason === "no-runtime" || request.reason === "pinned-offline";
  const name = request.agent?.name || translate("agentModels.theTask");
  const selectable = remoteOnly ? [] : usableProviders(request.catalog);
  const hasReason = request.reason !== null;
  let noSelectorNote: string | null = null;
  if (!remoteOnly && selectable.length === 0) {
    noSelectorNote = translate(
      request.catalog.available ? "agentModels.noProvidersHere" : "agentModels.runtimeUnavailable",
    );
  }
  return {
    remoteOnly,
    title: translate(remoteOnly ? "agentModels.dialogTitleWhere" : "agentModels.dialogTitle", { name }),
    description: description(request, remoteOnly, name),
    runnersHeading:
      request.runners.length > 0
        ? translate(remoteOnly ? "agentModels.connectedComputers" : "agentModels.runOnTeammate")
        : null,
    runnersNote: runnersNote(request, remoteOnly),
    selectable,
    selectorTitle: translate(hasReason ? "agentModels.localExecution" : "agentModels.yourModel"),
    noSelectorNote,
    initial: selectable.length ? firstSelection(request, selectable) : null,
    confirmLabel: translate(hasReason ? "agentModels.runHereAction" : "common.save"),
  };
}
