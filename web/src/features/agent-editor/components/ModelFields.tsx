import { useEffect, useState } from "react";
import { loadAgentCatalog, type AgentCatalog, type ModelChoice } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Input, Label } from "@/ui/kit/fields";
import { OptionSelect, type SelectOption } from "@/ui/kit/OptionSelect";

/** This computer's agent catalogue in the desktop application; none in a browser or while it loads. */
export function useAgentCatalog(): AgentCatalog | null {
  const [catalog, setCatalog] = useState<AgentCatalog | null>(null);
  useEffect(() => {
    if (!isDesktopApp()) return;
    let live = true;
    loadAgentCatalog().then(
      (answer) => live && setCatalog(answer),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return catalog;
}

/** The catalogue's entries, with a current value it does not list kept under its own name. */
function withCurrent(options: SelectOption[], current: string): SelectOption[] {
  return current && !options.some((option) => option.value === current)
    ? [...options, { value: current, label: current }]
    : options;
}

const TEXT_FIELDS = [
  { field: "provider", labelKey: "users.provider", placeholder: "openai" },
  { field: "model", labelKey: "users.model", placeholder: "gpt-4.1" },
] as const;

/**
 * Provider and model: chosen from the catalogue when it offers providers,
 * typed in otherwise (a browser, or no agent runtime here).
 */
export function ModelFields({
  catalog,
  value,
  hintKey,
  onChange,
}: {
  catalog: AgentCatalog | null;
  value: ModelChoice;
  hintKey: string;
  onChange(choice: ModelChoice): void;
}) {
  const t = useTranslate();
  const providers = catalog?.available ? catalog.providers : [];
  const models = providers.find((provider) => provider.id === value.provider)?.models ?? [];
  return (
    <fieldset className="flex flex-col gap-2">
      <legend className="text-sm font-medium">{t("users.providerAndModel")}</legend>
      {providers.length > 0 ? (
        <div className="grid grid-cols-2 gap-2">
          <OptionSelect
            aria-label={t("users.provider")}
            value={value.provider}
            options={withCurrent(
              providers.map((provider) => ({ value: provider.id, label: provider.name || provider.id })),
              value.provider,
            )}
            onValueChange={(provider) =>
              onChange({ provider, model: providers.find((entry) => entry.id === provider)?.models[0]?.id ?? "" })
            }
          />
          <OptionSelect
            aria-label={t("users.model")}
            value={value.model}
            options={withCurrent(
              models.map((model) => ({ value: model.id, label: model.name || model.id })),
              value.model,
            )}
            onValueChange={(model) => onChange({ ...value, model })}
          />
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-2">
          {TEXT_FIELDS.map(({ field, labelKey, placeholder }) => (
            <div key={field} className="flex flex-col gap-1">
              <Label htmlFor={`agent-${field}`}>{t(labelKey)}</Label>
              <Input
                id={`agent-${field}`}
                placeholder={placeholder}
                value={value[field]}
                onChange={(event) => onChange({ ...value, [field]: event.target.value })}
              />
            </div>
          ))}
        </div>
      )}
      <p className="text-xs text-muted-foreground">{t(hintKey)}</p>
    </fieldset>
  );
}
