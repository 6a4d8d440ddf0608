import { useState, type FormEvent } from "react";
import type { z } from "zod";

export type FieldErrors<T> = Partial<Record<keyof T, string>>;

/** The parsed values, or the first message of each invalid field. */
export function validate<T extends Record<string, unknown>>(
  schema: z.ZodType<T>,
  values: Record<string, unknown>,
): { values: T; errors: null } | { values: null; errors: FieldErrors<T> } {
  const parsed = schema.safeParse(values);
  if (parsed.success) return { values: parsed.data, errors: null };
  const errors: FieldErrors<T> = {};
  for (const issue of parsed.error.issues) {
    const field = issue.path[0] as keyof T;
    errors[field] ??= issue.message;
  }
  return { values: null, errors };
}

type TextValues = Record<string, string>;

/**
 * The state of a form of text fields checked by a schema: the values as
 * typed, each field's message from the last submission, and whether a
 * submission is running. `schema` is made at each submission, so its
 * messages speak the current language.
 */
export function useSchemaForm<V extends TextValues, T extends Record<string, unknown>>(
  schema: () => z.ZodType<T>,
  initial: V,
) {
  const [values, setValues] = useState<V>(initial);
  const [errors, setErrors] = useState<FieldErrors<V>>({});
  const [submitting, setSubmitting] = useState(false);

  /** What an input needs: its value, its message and its change handler. */
  const field = (name: keyof V) => ({
    value: values[name],
    error: errors[name],
    onChange: (event: { target: { value: string } }) =>
      setValues((current) => ({ ...current, [name]: event.target.value })),
  });

  /** A submit handler: checks the values and, when they pass, runs `onValid` with the parsed ones. */
  const handleSubmit = (onValid: (parsed: T) => Promise<void>) => async (event: FormEvent) => {
    event.preventDefault();
    const checked = validate(schema(), values);
    setErrors((checked.errors ?? {}) as FieldErrors<V>);
    if (!checked.values) return;
    setSubmitting(true);
    try {
      await onValid(checked.values);
    } finally {
      setSubmitting(false);
    }
  };

  return { field, submitting, handleSubmit };
}
