-- Publishing the plan and saving it as the project's next plan version are
-- one step: the published revision and the new version exist together or
-- not at all. A stale published revision or a stale plan version refuses
-- the whole step and leaves both as they were.
-- Error codes: those of publish_project_document and save_project_plan_version.
create function public.publish_project_plan_version(p_project_id uuid, p_document jsonb, p_hash text,
                                                    p_manifest jsonb, p_execution_id uuid,
                                                    p_expected_revision integer, p_planner_id uuid, p_note text,
                                                    p_expected_version integer)
returns public.project_plans
language plpgsql volatile security definer set search_path = ''
as $$
declare
  saved public.project_plans;
begin
  perform public.publish_project_document(p_project_id, 'plan', p_document, p_hash, p_manifest, p_execution_id,
                                          p_expected_revision, p_planner_id, p_note);
  saved := public.save_project_plan_version(p_project_id, p_document, p_planner_id, p_note, p_expected_version);
  return saved;
end
$$;

revoke execute on function public.publish_project_plan_version(uuid, jsonb, text, jsonb, uuid, integer, uuid, text,
  integer) from public, anon;
grant execute on function public.publish_project_plan_version(uuid, jsonb, text, jsonb, uuid, integer, uuid, text,
  integer) to authenticated, service_role;
