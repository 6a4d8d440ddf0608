import type { AgentCatalog, ModelChoice } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Label } from "@/ui/kit/fields";
import { OptionSelect, type SelectOption } from "@/ui/kit/OptionSelect";

export type ProviderModelSelectProps = {
  catalog: AgentCatalog;
  value: Partial<ModelChoice> | null;
  fallback?: Partial<ModelChoice> | null;
  onChange: (choice: ModelChoice) => void;
  /** Offered when the value differs from the model the task's difficulty gives. */
  onReset?: () => void;
  idPrefix?: string;
};

type Providers = AgentCatalog["providers"];

/** The provider shown: the value's, else the fallback's, else the catalogue's default, else the first. */
export function shownProvider(
  catalog: AgentCatalog,
  value: Partial<ModelChoice> | null,
  fallback?: Partial<ModelChoice> | null,
) {
  return (
    value?.provider?.trim() ||
    fallback?.provider?.trim() ||
    catalog.defaultProvider?.trim() ||
    catalog.providers[0]?.id ||
    ""
  );
}

/** Options of the catalogue's list, with an unknown current id added under its own name. */
function withUnknown(options: SelectOption[], current: string): SelectOption[] {
  return current && !options.some((option) => option.value === current)
    ? [...options, { value: current, label: current }]
    : options;
}

function modelOptions(providers: Providers, providerId: string, current: string): SelectOption[] {
  const models = providers.find((provider) => provider.id === providerId)?.models ?? [];
  return withUnknown(
    models.map((model) => ({ value: model.id, label: model.name || model.id })),
    current,
  );
}

/** The provider and model chooser of the run picker and of the task forms. */
export function ProviderModelSelect({
  catalog,
  value,
  fallback,
  onChange,
  onReset,
  idPrefix = "model",
}: ProviderModelSelectProps) {
  const t = useTranslate();
  const provider = shownProvider(catalog, value, fallback);
  const model = (value?.provider?.trim() ? value.model?.trim() : fallback?.model?.trim()) || "";
  const providerOptions = withUnknown(
    catalog.providers.map((entry) => ({ value: entry.id, label: entry.name || entry.id })),
    provider,
  );
  const changeProvider = (next: string) => {
    const first = catalog.providers.find((entry) => entry.id === next)?.models[0]?.id;
    onChange({ provider: next, model: first ?? model });
  };
  return (
    <fieldset className="flex flex-col gap-2" data-testid={`${idPrefix}-select`}>
      <legend className="text-sm font-medium">{t("agentModels.providerAndModel")}</legend>
      <div className="grid grid-cols-2 gap-2">
        <div className="flex flex-col gap-1">
          <Label htmlFor={`${idPrefix}-provider`}>{t("agentModels.provider")}</Label>
          <OptionSelect
            id={`${idPrefix}-provider`}
            aria-label={t("agentModels.provider")}
            value={provider}
            options={providerOptions}
            placeholder={t("agentModels.chooseProvider")}
            onValueChange={changeProvider}
          />
        </div>
        <div className="flex flex-col gap-1">
          <Label htmlFor={`${idPrefix}-model`}>{t("agentModels.model")}</Label>
          <OptionSelect
            id={`${idPrefix}-model`}
            aria-label={t("agentModels.model")}
            value={model}
            options={modelOptions(catalog.providers, provider, model)}
            placeholder={t("agentModels.chooseModel")}
            onValueChange={(next) => onChange({ provider, model: next })}
          />
        </div>
      </div>
      <p className="text-xs text-muted-foreground">
        {t(onReset ? "agentModels.differentFromDifficulty" : "agentModels.difficultyDefault")}
      </p>
      {onReset ? (
        <Button type="button" variant="outline" size="sm" onClick={onReset}>
          {t("agentModels.useDifficultyModel")}
        </Button>
      ) : null}
    </fieldset>
  );
}
