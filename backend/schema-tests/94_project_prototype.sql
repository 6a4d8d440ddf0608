-- A project's confirmed prototype names the analysis revision its table was
-- started from, the plan version of its confirmation and its confirmer; a
-- member of another account finds nothing.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice');
select tests.new_account('Beta', 'dan');
select tests.act_as('alice');
select create_project('Atlante', 'idee', tests.account('Alfa'));
select tests.act_as_operator();
update profiles set full_name = 'Alice Rossi' where id = tests.uid('alice');

create function pg_temp.project() returns uuid language sql as $$ select id from projects where name = 'Atlante' $$;
insert into project_analyses (project_id, revision) values (pg_temp.project(), 3);
create function pg_temp.analysis() returns uuid language sql as $$ select id from project_analyses $$;
create function pg_temp.run(p_who text, p_sql text) returns text language plpgsql as $$
declare answer text;
begin
  perform tests.act_as(p_who);
  execute p_sql into answer;
  perform tests.act_as_operator();
  return answer;
end $$;

select is(pg_temp.run('alice', format($$select office_get_project_prototype(%L)::text$$, pg_temp.project())), null,
  'a project without a confirmed prototype has none');
select isnt(pg_temp.run('alice', format($$select office_start_analysis_brainstorming('Prototipo', '{}', %L, %L, 3) ->> 'id'$$,
  pg_temp.project(), pg_temp.analysis())), null, 'alice starts a table on revision 3 of the analysis');
create function pg_temp.session() returns uuid language sql as $$ select id from brainstorming_sessions $$;
insert into brainstorming_materials (id, session_id, account_id, kind, title, prototype_version)
values ('00000000-0000-0000-0000-0000000000a1', pg_temp.session(), tests.account('Alfa'), 'proposal', 'Vetrina', 2);
insert into brainstorming_prototype_versions (id, material_id, session_id, account_id, version, title, storage_path, byte_size)
select gen_random_uuid(), '00000000-0000-0000-0000-0000000000a1', pg_temp.session(), tests.account('Alfa'), v,
       'Vetrina v' || v, 'alfa/p/v' || v || '.html', 10
from generate_series(1, 2) v;
insert into project_plans (project_id, version) values (pg_temp.project(), 1), (pg_temp.project(), 2);

select tests.allowed('alice', format($$select office_confirm_brainstorming_prototype(%L)$$, pg_temp.session()),
  'the host confirms the prototype');
select is(pg_temp.run('alice', format($$select (office_get_project_prototype(%L) - 'session_id' - 'material_id'
  - 'version_id' - 'confirmed_at' - 'confirmed_by' - 'body')::text$$, pg_temp.project()))::jsonb,
  jsonb_build_object('version', 2, 'title', 'Vetrina v2', 'storage_path', 'alfa/p/v2.html',
    'confirmed_by_name', 'Alice Rossi', 'analysis_id', pg_temp.analysis(), 'analysis_revision', 3, 'plan_version', 2),
  'the prototype at its latest version, with the analysis revision and plan version it was confirmed on');
select is(pg_temp.run('alice', format($$select office_get_project_prototype(%L) ->> 'confirmed_by'$$, pg_temp.project())),
  tests.uid('alice')::text, 'and who confirmed it');
select tests.refused('dan', format($$select office_get_project_prototype(%L)$$, pg_temp.project()), 'PJ001', 'Progetto non trovato.',
  'a member of another account reads nothing of it');

select * from finish();
rollback;
