-- Resetting a project's analysis removes the analysis and its plan while
-- both are the ones the caller read, and switches autopilot off on the
-- project when a plan went with it; a stale read is refused and changes
-- nothing.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select save_project_analysis(tests.account('Alfa'), (select project from ids),
  '{"status": "draft", "sources": []}', 0);
select save_project_plan_version((select project from ids), '{"phases": [{"key": "p1"}]}', null, null, null);
select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, null, null, null);
select tests.act_as('bob');
select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, null, null, null);
select tests.act_as_operator();
create function pg_temp.analysis() returns project_analyses language sql stable as $$
  select * from project_analyses where project_id = (select project from ids) $$;
create function pg_temp.plan() returns project_plans language sql stable as $$
  select * from project_plans where project_id = (select project from ids) order by version desc limit 1 $$;
create temporary table seen as select (pg_temp.analysis()).id as analysis, (pg_temp.plan()).id as plan;
grant select on seen to authenticated;

select tests.refused('alice', $$select reset_project_analysis((select project from ids), (select analysis from seen), 1,
  null, null)$$, 'PJ009', 'Il piano è stato modificato da un altro membro. Ricarica il piano.',
  'a reset that did not see the plan is refused');
select tests.refused('alice', $$select reset_project_analysis((select project from ids), (select analysis from seen), 2,
  (select plan from seen), 1)$$, 'PJ011', 'L''analisi è stata modificata da un altro membro. Ricarica l''analisi.',
  'a reset on a stale analysis revision is refused');
select is((select count(*) from office_autonomy_rules where project_id = (select project from ids) and enabled), 2::bigint,
  'a refused reset leaves autopilot on');

select tests.allowed('alice', $$select reset_project_analysis((select project from ids), (select analysis from seen), 1,
  (select plan from seen), 1)$$, 'the reset goes through on what was read');
select is(((pg_temp.analysis()).id, (pg_temp.plan()).id), (null::uuid, null::uuid), 'analysis and plan are gone');
select is((select count(*) from office_autonomy_rules where project_id = (select project from ids) and enabled), 0::bigint,
  'autopilot is off for every member of the project');

select * from finish();
rollback;
