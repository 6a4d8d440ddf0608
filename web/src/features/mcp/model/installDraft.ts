// The install form's draft: empty, or filled from a ready-made server.
import { shellCommandLine } from "./commandLine";
import type { McpInstall } from "./mcpSettings";
import { mcpPresetDescription, mcpPresetEndpoint, type McpServerPreset } from "./presets";

export type InstallDraft = Omit<McpInstall, "projectId"> & { oauth: boolean };

export const EMPTY_DRAFT: InstallDraft = {
  name: "",
  description: "",
  transport: "stdio",
  commandLine: "",
  url: "",
  credentials: [],
  oauth: false,
};

export function presetDraft(preset: McpServerPreset, settings?: Record<string, string | undefined>): InstallDraft {
  return {
    name: preset.name,
    description: mcpPresetDescription(preset.id),
    transport: preset.transport,
    commandLine: preset.command ? shellCommandLine(preset.command, preset.args ?? []) : "",
    url: preset.transport === "http" ? (mcpPresetEndpoint(preset, settings) ?? "") : "",
    credentials: preset.credentialKeys.map((key) => ({ key, secret: "" })),
    oauth: preset.signIn === "oauth",
  };
}
