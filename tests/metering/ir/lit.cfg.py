# The metering pass's IR tests: each .ll file's RUN lines run opt with the
# plugin and check its output (or its diagnostics) with FileCheck.
# lit.site.cfg.py, written by CMake into the build tree, sets the paths.
import os

import lit.formats

config.name = 'velk-metering-ir'
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = ['.ll']
config.test_source_root = os.path.dirname(__file__)
# Each CTest test runs lit on one file, several at once: each gets a folder
# of its own for lit's outputs and its record of test times, which lit
# rewrites after every run.
config.test_exec_root = os.path.join(config.velk_ir_exec_root,
                                     lit_config.params.get('velk_ir_run', 'all'))

# opt, FileCheck and not come from the LLVM the plugin is built against.
config.environment['PATH'] = os.pathsep.join(
    [config.llvm_tools_dir, config.environment.get('PATH', '')])
config.substitutions.append(('%plugin', config.velk_metering_plugin))
