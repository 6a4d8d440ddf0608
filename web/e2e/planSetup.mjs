// The plan setup's first two steps as a person goes through them.

/** The planner inspects the analysis (step 1), then the plan is set to start on `start` (step 2). */
export async function inspectAndStartOn(setup, plannerName, start) {
  await setup.getByText("Passaggio 1 / 4").waitFor({ timeout: 30_000 });
  await setup.getByLabel("Agente che prepara il piano").selectOption({ label: plannerName });
  await setup.getByRole("button", { name: "Analizza i requisiti" }).click();
  await setup.getByText("Passaggio 2 / 4").waitFor({ timeout: 30_000 });
  const [year, month, day] = start.split("-").map(Number);
  await setup.getByLabel("Data di partenza · Anno").selectOption(String(year));
  await setup.getByLabel("Data di partenza · Mese").selectOption(String(month));
  await setup.getByLabel("Data di partenza · Giorno").selectOption(String(day));
}
