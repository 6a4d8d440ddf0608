import { useTranslate } from "@/platform/i18n/locale";
import { Input } from "@/ui/kit/fields";
import { fieldOptions, inputValue, type RequestQuestion, type SchemaField } from "../model/requestForm";

const SELECT_CLASS = "w-full rounded-md border bg-background px-2 py-1.5 text-sm";

function textInputType(field: SchemaField): string {
  if (field.type === "integer" || field.type === "number") return "number";
  if (field.format === "email") return "email";
  if (field.format === "uri") return "url";
  return "text";
}

export function AgentRequestField({
  name,
  field,
  required,
  value,
  onChange,
}: {
  name: string;
  field: SchemaField;
  required: boolean;
  value: unknown;
  onChange: (value: unknown) => void;
}) {
  const t = useTranslate();
  const id = `pi-request-${name}`;
  const options = fieldOptions(field);
  let control;
  if (field.type === "boolean") {
    control = (
      <select
        id={id}
        className={SELECT_CLASS}
        required={required}
        value={value === true ? "true" : value === false ? "false" : ""}
        onChange={(event) => onChange(event.target.value === "" ? "" : event.target.value === "true")}
      >
        <option value="">{t("agentRequest.choose")}</option>
        <option value="true">{t("common.yes")}</option>
        <option value="false">{t("common.no")}</option>
      </select>
    );
  } else if (field.type === "array") {
    const choices =
      field.items?.anyOf ?? (field.items?.enum ?? []).map((item) => ({ const: item, title: String(item) }));
    const chosen = Array.isArray(value) ? value.map(String) : [];
    control = (
      <select
        id={id}
        multiple
        className={SELECT_CLASS}
        required={required}
        value={chosen}
        onChange={(event) =>
          onChange(Array.from(event.target.selectedOptions, (option) => choices[Number(option.dataset.index)].const))
        }
      >
        {choices.map((choice, index) => (
          <option key={String(choice.const)} value={String(choice.const)} data-index={index}>
            {choice.title ?? String(choice.const)}
          </option>
        ))}
      </select>
    );
  } else if (options) {
    control = (
      <select
        id={id}
        className={SELECT_CLASS}
        required={required}
        value={value === undefined ? "" : String(value)}
        onChange={(event) => onChange(event.target.value)}
      >
        <option value="">{t("agentRequest.choose")}</option>
        {options.map((option) => (
          <option key={String(option.const)} value={String(option.const)}>
            {option.title ?? String(option.const)}
          </option>
        ))}
      </select>
    );
  } else {
    control = (
      <Input
        id={id}
        type={textInputType(field)}
        required={required}
        min={field.minimum}
        max={field.maximum}
        minLength={field.minLength}
        maxLength={field.maxLength}
        step={field.type === "number" ? "any" : field.type === "integer" ? 1 : undefined}
        value={value === undefined ? "" : String(value)}
        onChange={(event) => onChange(inputValue(field, event.target.value))}
      />
    );
  }
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium">
        {(field.title || name) + (required ? " *" : "")}
      </label>
      {field.description ? <p className="text-xs text-muted-foreground">{field.description}</p> : null}
      {control}
    </div>
  );
}

export function AgentRequestQuestions({
  questions,
  answers,
  onAnswer,
}: {
  questions: RequestQuestion[];
  answers: Record<string, string>;
  onAnswer: (id: string, answer: string) => void;
}) {
  return (
    <>
      {questions.map((question) => {
        const options = question.options ?? [];
        const typed = options.length === 0 || question.isOther;
        return (
          <fieldset key={question.id} className="flex flex-col gap-1">
            <legend className="text-sm font-medium">{question.question}</legend>
            {options.map((option) => (
              <label key={option.label} className="flex items-start gap-2 text-sm">
                <input
                  type="radio"
                  name={`pi-question-${question.id}`}
                  required={!question.isOther}
                  checked={answers[question.id] === option.label}
                  onChange={() => onAnswer(question.id, option.label)}
                />
                <span>
                  <strong>{option.label}</strong>
                  {option.description ? <span className="block text-xs">{option.description}</span> : null}
                </span>
              </label>
            ))}
            {typed ? (
              <Input
                type={question.isSecret ? "password" : "text"}
                aria-label={question.question}
                required={options.length === 0}
                value={
                  options.some((option) => option.label === answers[question.id]) ? "" : (answers[question.id] ?? "")
                }
                onChange={(event) => onAnswer(question.id, event.target.value)}
              />
            ) : null}
          </fieldset>
        );
      })}
    </>
  );
}
