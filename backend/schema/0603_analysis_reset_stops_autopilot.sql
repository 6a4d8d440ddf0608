-- Resetting a project's analysis also drops its plan; with no plan left,
-- autopilot has nothing to follow, so it is switched off on the project for
-- every member when a plan was there. Otherwise as before.
create or replace function public.reset_project_analysis(p_project_id uuid, p_expected_analysis_id uuid,
                                                         p_expected_analysis_revision integer,
                                                         p_expected_plan_id uuid, p_expected_plan_version integer)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  analysis public.project_analyses;
  plan public.project_plans;
begin
  select * into analysis from public.project_analyses where project_id = project.id for update;
  if (analysis.id, analysis.revision) is distinct from (p_expected_analysis_id, p_expected_analysis_revision) then
    raise exception 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.' using errcode = 'PJ011';
  end if;
  select * into plan from public.project_plans where project_id = project.id order by version desc limit 1 for update;
  if (plan.id, plan.version) is distinct from (p_expected_plan_id, p_expected_plan_version) then
    raise exception 'Il piano è stato modificato da un altro membro. Ricarica il piano.' using errcode = 'PJ009';
  end if;
  delete from public.project_analyses where project_id = project.id;
  delete from public.project_plans where project_id = project.id;
  if plan.id is not null then
    update public.office_autonomy_rules set enabled = false where project_id = project.id and enabled;
  end if;
end
$$;
